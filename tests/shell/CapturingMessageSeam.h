#pragma once

#include "shell/MessageSeam.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

/// Stands in for the person who reads a message box and closes it: keeps what every box would have
/// shown, and lets a test act while a box is open.
class CapturingMessageSeam : public MessageSeam
{
public:
    struct Message
    {
        QPointer<QWidget> owner;
        QString title;
        QString text;
    };

    QList<Message> shown;
    /// Called while the box is open, before it is closed.
    std::function<void(const Message&)> whileOpen;

    void showError(QWidget* owner, const QString& title, const QString& text) override
    {
        shown.append({owner, title, text});
        if (whileOpen)
            whileOpen(shown.last());
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Message& message : shown)
            all.append(message.text);
        return all;
    }
};
