#pragma once

class QListView;

namespace HorizontalExtent {

/// Lets a list box scroll sideways over `pixels`: every entry is laid out that wide, so that long
/// entries can be read by scrolling, whichever entry the list's width is taken from.
void set(QListView* list, int pixels);

} // namespace HorizontalExtent
