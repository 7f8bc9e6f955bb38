/*
 * Builds the frame with the separator box and the button that links a data file to the script. A
 * click passes the editor's script, the separator and a file-asking object to
 * ScriptFiles::LinkFile, and its outcome goes straight to showFileFailure. The frame keeps no copy
 * of the separator; the text box is its only home.
 */
#include "shell/DataFileFrame.h"

#include "authoring/ScriptEditor.h"
#include "authoring/ScriptFiles.h"
#include "shell/FileFailureBox.h"
#include "shell/FileRequestPresets.h"
#include "shell/KeyboardAccess.h"
#include "shell/SelectAllOnFocus.h"
#include "shell/WindowLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace WindowLayout;

DataFileFrame::DataFileFrame(ScriptEditor& editor, CommonDialog& dialogs, MessageSeam& messages,
                             QWidget* parent)
    : QGroupBox(QStringLiteral("Load data file"), parent)
{
    place(this, QStringLiteral("Frame2"), QRect(4770, 360, 1785, 1005));
    setFont(captionFont());

    // Transparent: the frame shows through.
    Label7 = place(new QLabel(QStringLiteral("Separator:"), this), QStringLiteral("Label7"),
                   QRect(90, 270, 1095, 225));
    Label7->setAutoFillBackground(false);
    Text2 = textBox(this, QStringLiteral("Text2"), QRect(1170, 180, 345, 300));
    Text2->setText(QStringLiteral(";"));
    // Limits the separator to one character; the user can still empty the box.
    Text2->setMaxLength(1);
    Text2->setAlignment(Qt::AlignCenter);
    SelectAllOnFocus::install(Text2);
    KeyboardAccess::nameAfter(Label7, Text2);
    Command1 =
        button(this, QStringLiteral("Command1"), QStringLiteral("Link file"), QRect(90, 570, 1590, 315));

    // The lambda holds references to the editor, dialogs and message objects, so these must
    // outlive the frame. With `this` as context the connection ends when the frame is destroyed.
    // The separator is read at the click, so the latest text counts.
    connect(Command1, &QPushButton::clicked, this, [this, &editor, &dialogs, &messages] {
        showFileFailure(
            messages, this, Command1->text(),
            ScriptFiles::LinkFile(editor.script(), separator(),
                                  FileRequestPresets::asker(dialogs, this, FilePreset::LinkFile)));
    });
}

QString DataFileFrame::separator() const
{
    return Text2->text();
}
