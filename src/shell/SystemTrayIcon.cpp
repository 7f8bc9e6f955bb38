#include "shell/SystemTrayIcon.h"

SystemTrayIcon::SystemTrayIcon(QObject* parent) : TrayIcon(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
    m_noticeEnd.setSingleShot(true);
    connect(&m_noticeEnd, &QTimer::timeout, this, [this] {
        if (m_shownForNotice)
            m_icon.hide();
        m_shownForNotice = false;
    });
}

bool SystemTrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::setRecord(const QIcon& icon, const QString& toolTip)
{
    m_icon.setIcon(icon);
    m_icon.setToolTip(toolTip);
}

void SystemTrayIcon::show()
{
    m_shownForNotice = false;
    m_icon.show();
}

void SystemTrayIcon::hide()
{
    m_shownForNotice = false;
    m_icon.hide();
}

bool SystemTrayIcon::isVisible() const
{
    // An icon there only for a notification does not hold the window in the tray.
    return m_icon.isVisible() && !m_shownForNotice;
}

void SystemTrayIcon::notify(const QString& title, const QString& text)
{
    if (!isAvailable())
        return;
    // Some tray hosts show notifications only of an icon they show.
    if (!m_icon.isVisible()) {
        m_icon.show();
        m_shownForNotice = true;
    }
    m_icon.showMessage(title, text, QSystemTrayIcon::Warning, NoticeMs);
    m_noticeEnd.start(NoticeMs);
}
