#pragma once

#include "shell/TrayIcon.h"

#include <QSystemTrayIcon>

/// The tray icon of the desktop's notification area.
class SystemTrayIcon : public TrayIcon
{
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);

    bool isAvailable() const override;
    void setRecord(const QIcon& icon, const QString& toolTip) override;
    void show() override;
    void hide() override;
    bool isVisible() const override;

private:
    QSystemTrayIcon m_icon;
};
