#include "shell/OleColor.h"

#include <array>

namespace {

struct SystemRole
{
    QPalette::ColorRole role;
    QPalette::ColorGroup group = QPalette::Current;
};

// The system colours by number, each on the palette role that serves the same purpose. Number 25 has
// never been assigned: like any number past the table it gives black.
const std::array<SystemRole, 31> SystemColours{{
    {QPalette::Button},                         // scroll bar
    {QPalette::Dark},                           // desktop
    {QPalette::Highlight},                      // active caption
    {QPalette::Mid},                            // inactive caption
    {QPalette::Window},                         // menu
    {QPalette::Base},                           // window
    {QPalette::Shadow},                         // window frame
    {QPalette::WindowText},                     // menu text
    {QPalette::Text},                           // window text
    {QPalette::HighlightedText},                // caption text
    {QPalette::Button},                         // active border
    {QPalette::Button},                         // inactive border
    {QPalette::Dark},                           // application workspace
    {QPalette::Highlight},                      // highlight
    {QPalette::HighlightedText},                // highlighted text
    {QPalette::Button},                         // button face
    {QPalette::Dark},                           // button shadow
    {QPalette::Text, QPalette::Disabled},       // grey text
    {QPalette::ButtonText},                     // button text
    {QPalette::WindowText, QPalette::Inactive}, // inactive caption text
    {QPalette::Light},                          // button highlight
    {QPalette::Shadow},                         // dark shadow
    {QPalette::Midlight},                       // light
    {QPalette::ToolTipText},                    // tooltip text
    {QPalette::ToolTipBase},                    // tooltip background
    {QPalette::NoRole},
    {QPalette::Link},      // hot-tracked item
    {QPalette::Highlight}, // active caption gradient
    {QPalette::Mid},       // inactive caption gradient
    {QPalette::Highlight}, // highlighted menu item
    {QPalette::Window},    // menu bar
}};

} // namespace

QColor OleColor::TranslateColor(quint32 colour, const QPalette& palette)
{
    const quint32 kind = colour >> 24;
    // 2 marks an RGB value to be matched in a palette; without one it is the plain value.
    if (kind == 0 || kind == 2)
        return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    const quint32 number = colour & 0x00FFFFFF;
    if (kind != (SystemColor >> 24) || number >= SystemColours.size() ||
        SystemColours[number].role == QPalette::NoRole)
        return Qt::black;
    return palette.color(SystemColours[number].group, SystemColours[number].role);
}
