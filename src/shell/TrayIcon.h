#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QIcon;

/// The main window's icon in the notification area, behind an interface so that tests can stand in for
/// a tray host, which no test machine has.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;

    /// Whether a tray host is there to show the icon.
    virtual bool isAvailable() const = 0;
    /// Fills the icon's record once: its picture and its tip text.
    virtual void setRecord(const QIcon& icon, const QString& toolTip) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    /// A notification beside the icon that goes away by itself, for what nobody has to answer; the
    /// icon is shown for as long when it is not there. Nothing is shown without a tray host.
    virtual void notify(const QString& title, const QString& text) = 0;

    /// A click on the icon; the real icon reports its clicks here, tests call it in place of a person.
    void activate(QSystemTrayIcon::ActivationReason reason) { Q_EMIT activated(reason); }

Q_SIGNALS:
    void activated(QSystemTrayIcon::ActivationReason reason);
};
