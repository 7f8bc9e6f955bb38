#pragma once

#include <QString>

/// A form that was sent, as the page named it, so that the page that answers can be asked whether it
/// shows the same form again.
struct SentForm
{
    QString name;   ///< its name attribute
    QString id;     ///< its id attribute
    QString action; ///< the address it is sent to, absolute, without a fragment
};
