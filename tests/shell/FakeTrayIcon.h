/*
 * Records in public fields what a caller asks of the tray, so that a test can set whether a tray
 * is available and read back the rest.
 */
#pragma once

#include "shell/TrayIcon.h"

#include <QIcon>
#include <QList>
#include <QString>

/// Stands in for a tray host, which no test machine has.
class FakeTrayIcon : public TrayIcon
{
public:
    bool available = true;
    bool visible = false;
    QIcon icon;
    QString toolTip;
    struct Notice
    {
        QString title;
        QString text;
    };
    QList<Notice> notices; ///< every notification shown, in order

    bool isAvailable() const override { return available; }
    void setRecord(const QIcon& newIcon, const QString& newToolTip) override
    {
        icon = newIcon;
        toolTip = newToolTip;
    }
    // Without a tray the icon stays hidden; changing available later has no effect on visible
    // until the next call.
    void show() override { visible = available; }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
    void notify(const QString& title, const QString& text) override
    {
        // A notice without a tray is dropped, not kept for later.
        if (available)
            notices.append({title, text});
    }
};
