#pragma once

#include <QString>

class QWidget;

/// Where the program's message boxes are put in front of the user: real boxes in the program, a
/// record of what would have been shown in tests, where nobody sits at the screen to close them.
class MessageSeam
{
public:
    virtual ~MessageSeam() = default;
    /// An error message over `owner`: title and text, the error icon and one OK button. Returns when
    /// the user has closed it.
    virtual void showError(QWidget* owner, const QString& title, const QString& text) = 0;
};
