#pragma once

#include <QList>
#include <QRgb>

/// The colour dialog's request, kept from one call to the next.
struct ColorRequest
{
    /// Sixteen custom colours; empty until the first colour dialog gives them their start value.
    QList<QRgb> customColors;
    QRgb color = 0; ///< the colour the dialog starts at: the last one chosen, black at first
};

struct ColorResult
{
    QRgb Color = 0;       ///< 0 when cancelled
    qint16 Cancelled = 0; ///< -1 when the dialog was cancelled, else 0
};
