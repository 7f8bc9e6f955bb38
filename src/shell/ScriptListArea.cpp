/*
 * Places the script list and its buttons on a given frame and turns clicks, double clicks and the
 * Delete key into calls on the script editor or the script file functions. The area is no widget
 * itself but a child object of the frame, so it is destroyed with it. An opened entry leaves
 * through valueOpened, which keeps this class unaware of the value box. The editor, dialogs and
 * messages must outlive it.
 */
#include "shell/ScriptListArea.h"

#include "authoring/ScriptEditor.h"
#include "authoring/ScriptFiles.h"
#include "shell/FileFailureBox.h"
#include "shell/FileRequestPresets.h"
#include "shell/KeyboardAccess.h"
#include "shell/WindowLayout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStyle>

using namespace WindowLayout;

namespace {

// Makes a button with an icon from the parent's style in place of a caption; the tip serves as its
// only wording.
QPushButton* pictureButton(QWidget* parent, const QString& name, QStyle::StandardPixmap picture,
                           const QString& toolTip, const QRect& twips)
{
    auto* command = button(parent, name, QString(), twips);
    command->setIcon(parent->style()->standardIcon(picture));
    command->setToolTip(toolTip);
    // A picture says nothing to a screen reader: the tip is its name.
    command->setAccessibleName(toolTip);
    return command;
}

} // namespace

ScriptListArea::ScriptListArea(ScriptEditor& editor, CommonDialog& dialogs, MessageSeam& messages,
                               QWidget* frame)
    : QObject(frame), m_editor(editor)
{
    Label5 = caption(frame, QStringLiteral("Label5"), QStringLiteral("Script:"), QRect(6810, 180, 1575, 225),
                     true);
    // The view works on the model and the selection of the editor's own script list, so the move
    // and remove calls below need no row passed to them.
    List3 = listBox(frame, QStringLiteral("List3"), QRect(6810, 420, 7230, 1290), editor.script());
    Command6 = pictureButton(frame, QStringLiteral("Command6"), QStyle::SP_ArrowUp,
                             QStringLiteral("Move listitem up"), QRect(14070, 390, 675, 450));
    Command8 =
        button(frame, QStringLiteral("Command8"), QStringLiteral("Clear"), QRect(14070, 900, 675, 285));
    Command8->setToolTip(QStringLiteral("Clear script list"));
    Command7 = pictureButton(frame, QStringLiteral("Command7"), QStyle::SP_ArrowDown,
                             QStringLiteral("Move listitem down"), QRect(14070, 1260, 675, 450));
    Command9 = button(frame, QStringLiteral("Command9"), QStringLiteral("Open script"),
                      QRect(10230, 3420, 2205, 375));
    Command5 = button(frame, QStringLiteral("Command5"), QStringLiteral("Save script"),
                      QRect(12450, 3420, 2205, 375));

    KeyboardAccess::nameAfter(Label5, List3);

    // The area receives no key events of its own, so it watches those of the list, which must
    // exist by now.
    List3->installEventFilter(this);
    // openEntry may return no value; then no signal goes out and the value box keeps its text.
    connect(List3, &QListView::doubleClicked, this, [this] {
        if (const auto value = m_editor.openEntry())
            Q_EMIT valueOpened(*value);
    });
    connect(Command6, &QPushButton::clicked, this, [this] { m_editor.moveSelectedUp(); });
    connect(Command7, &QPushButton::clicked, this, [this] { m_editor.moveSelectedDown(); });
    connect(Command8, &QPushButton::clicked, this, [this] { m_editor.clear(); });
    connect(Command9, &QPushButton::clicked, this, [this, frame, &dialogs, &messages] {
        // The file operation runs first, as an argument of this call, and its result goes on to
        // showFileFailure with the button's caption. The asker is made anew for each click.
        showFileFailure(
            messages, frame, Command9->text(),
            ScriptFiles::OpenScript(m_editor.script(),
                                    FileRequestPresets::asker(dialogs, frame, FilePreset::OpenScript)));
    });
    connect(Command5, &QPushButton::clicked, this, [this, frame, &dialogs, &messages] {
        showFileFailure(
            messages, frame, Command5->text(),
            ScriptFiles::SaveScript(m_editor.script(),
                                    FileRequestPresets::asker(dialogs, frame, FilePreset::SaveScript)));
    });
}

bool ScriptListArea::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only a key event may be read as a QKeyEvent.
    // Modifiers are not looked at, so Shift+Delete removes too, and a held key removes again at
    // each repeat.
    if (watched == List3 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        m_editor.removeSelected();
        // Ends the event here, so the list view does not handle the key as well.
        return true;
    }
    // Other events go on to the list unchanged.
    return QObject::eventFilter(watched, event);
}
