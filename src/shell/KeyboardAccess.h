#pragma once

#include <QString>

#include <functional>

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QWidget;

/// What a person without a mouse, or with a screen reader, needs of the windows: every control named
/// as its caption names it, the address bar within reach from the page, and the lists' double-click and
/// right-click on keys.
namespace KeyboardAccess {

/// `caption` names `control` for screen readers (its text without the closing colon), and is its
/// label, so that assistive tools relate the two.
void nameAfter(QLabel* caption, QWidget* control);
/// The name a caption gives: "Forms:" names "Forms".
QString nameOf(const QString& caption);

/// Ctrl+L and F6 anywhere in `window`, also on the page, take the focus to `addressBar`, as browsers
/// have it.
void addressBarKeys(QWidget* window, QLineEdit* addressBar);

/// Enter or Space on an entry of `list` selects it and does what a double-click does (`pick`).
void pickOnKeys(QAbstractItemView* list, std::function<void()> pick);

/// The context-menu key and Shift+F10 on an entry of `list` select it and ask for its context menu
/// (customContextMenuRequested at the entry), as the right mouse button does.
void contextMenuOnKeys(QAbstractItemView* list);

} // namespace KeyboardAccess
