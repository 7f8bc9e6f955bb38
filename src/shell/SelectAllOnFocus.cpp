#include "shell/SelectAllOnFocus.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

SelectAllOnFocus::SelectAllOnFocus(QLineEdit* edit) : QObject(edit), m_edit(edit) {}

void SelectAllOnFocus::install(QLineEdit* edit)
{
    edit->installEventFilter(new SelectAllOnFocus(edit));
}

bool SelectAllOnFocus::eventFilter(QObject* watched, QEvent* event)
{
    // After the focus event is done: a click that gave the focus places the cursor afterwards, which
    // would clear a selection made now.
    if (watched == m_edit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_edit, &QLineEdit::selectAll);
    return QObject::eventFilter(watched, event);
}
