#pragma once

#include <QRgb>
#include <QString>

/// The font dialog's request, kept from one call to the next: what was chosen last is where the next
/// dialog starts (the face name comes from each caller).
struct FontRequest
{
    int pointSizeTenths = 0; ///< 0 until a size is known: the dialog then starts at 10 points
    int weight = 400;        ///< on Qt's scale of 1 to 1000, 400 being normal
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QRgb color = 0;
};

struct FontResult
{
    QString FontName;
    qint16 FontSize = 0; ///< whole points
    qint16 Bold = 0;     ///< -1 when the weight is above normal
    qint16 Italic = 0;
    qint16 Underline = 0;
    qint16 StrikeOut = 0;
    QRgb Color = 0;
    qint16 Cancelled = 0; ///< -1 when the dialog was cancelled, else 0
};
