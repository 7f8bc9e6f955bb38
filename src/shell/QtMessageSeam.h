#pragma once

#include "shell/MessageSeam.h"

/// The message boxes in front of the user, as Qt draws them.
class QtMessageSeam : public MessageSeam
{
public:
    void showError(QWidget* owner, const QString& title, const QString& text) override;
};
