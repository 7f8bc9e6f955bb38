#pragma once

#include "shell/TrayIcon.h"

#include <QSystemTrayIcon>
#include <QTimer>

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
    void notify(const QString& title, const QString& text) override;

    /// How long a notification stays.
    static constexpr int NoticeMs = 10000;

private:
    QSystemTrayIcon m_icon;
    QTimer m_noticeEnd;
    bool m_shownForNotice = false; ///< the icon is there only while a notification is
};
