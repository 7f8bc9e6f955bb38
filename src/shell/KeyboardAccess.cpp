/*
 * Makes controls usable and nameable without a mouse: labels lend their text to the controls they
 * describe, shortcuts focus the address bar, and lists answer keys for picking an entry or opening
 * its menu. The list functions each install a KeyFilter whose handler sees events before the list
 * does; returning true consumes the event. Both call selectCurrent() before they act, because the
 * code behind the action works on the selection and not on the focused entry.
 */
#include "shell/KeyboardAccess.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

namespace {

/// Selects the entry that has the keyboard's focus when none is selected: Tab into a list marks an
/// entry without selecting it, and the list's actions read the selection.
bool selectCurrent(QAbstractItemView* list)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return false;
    // An entry that is already selected leaves the selection untouched; otherwise it replaces
    // whatever was selected.
    if (!list->selectionModel()->isSelected(current))
        list->selectionModel()->select(current,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

class KeyFilter : public QObject
{
public:
    using Handler = std::function<bool(QEvent*)>;
    // As a child of the watched object the filter is deleted with it, so callers create it and
    // keep no pointer.
    KeyFilter(QObject* watched, Handler handler) : QObject(watched), m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return m_handler(event) || QObject::eventFilter(watched, event);
    }

private:
    Handler m_handler;
};

} // namespace

QString KeyboardAccess::nameOf(const QString& caption)
{
    // One trailing colon goes, and the second trim removes a space left before it: "Day :" becomes
    // "Day".
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

void KeyboardAccess::nameAfter(QLabel* caption, QWidget* control)
{
    caption->setBuddy(control);
    control->setAccessibleName(nameOf(caption->text()));
}

void KeyboardAccess::addressBarKeys(QWidget* window, QLineEdit* addressBar)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)}) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, addressBar,
                         [addressBar] { addressBar->setFocus(Qt::ShortcutFocusReason); });
    }
}

void KeyboardAccess::pickOnKeys(QAbstractItemView* list, std::function<void()> pick)
{
    new KeyFilter(list, [list, pick = std::move(pick)](QEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad arrives with KeypadModifier set, so that one is let through;
        // with Ctrl, Shift or Alt held the key is left to the list.
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
            return false;
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space)
            return false;
        if (selectCurrent(list))
            pick();
        // Consumed even when there was no entry to pick, so the list does not act on the key as
        // well.
        return true;
    });
}

void KeyboardAccess::contextMenuOnKeys(QAbstractItemView* list)
{
    new KeyFilter(list, [list](QEvent* event) {
        // The desktop turns the context-menu key into a context menu event of its own as well: the key
        // press below answers it, so that the menu comes once.
        if (event->type() == QEvent::ContextMenu)
            return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (!menuKey && !shiftF10)
            return false;
        // The menu is requested at the middle of the current entry, in the viewport coordinates
        // that visualRect() gives, as a key press has no mouse position.
        if (selectCurrent(list))
            Q_EMIT list->customContextMenuRequested(list->visualRect(list->currentIndex()).center());
        return true;
    });
}
