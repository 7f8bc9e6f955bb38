#include "shell/SystemTrayIcon.h"

SystemTrayIcon::SystemTrayIcon(QObject* parent) : TrayIcon(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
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
    m_icon.show();
}

void SystemTrayIcon::hide()
{
    m_icon.hide();
}

bool SystemTrayIcon::isVisible() const
{
    return m_icon.isVisible();
}
