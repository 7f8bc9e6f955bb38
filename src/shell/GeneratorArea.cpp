/*
 * Places the generator's controls on a given frame and starts the two generating actions from its
 * buttons. Both actions read the separator at the moment of the click, through the function handed
 * in, so a later change in its box counts. The file is asked for through a callback built from a
 * preset, and a failed write ends in showFileFailure(). The object is a child of the frame and is
 * deleted with it.
 */
#include "shell/GeneratorArea.h"

#include "authoring/ScriptAuthoring.h"
#include "shell/FileFailureBox.h"
#include "shell/FileRequestPresets.h"
#include "shell/KeyboardAccess.h"
#include "shell/WindowLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace WindowLayout;

GeneratorArea::GeneratorArea(ScriptAuthoring& authoring, CommonDialog& dialogs, MessageSeam& messages,
                             std::function<QString()> separator, QWidget* frame)
    : QObject(frame), m_authoring(authoring), m_dialogs(dialogs), m_messages(messages),
      m_separator(std::move(separator))
{
    Label12 = caption(frame, QStringLiteral("Label12"), QStringLiteral("Forms befor submit.:"),
                      QRect(3720, 3555, 1980, 330), true);
    Text5 = textBox(frame, QStringLiteral("Text5"), QRect(5520, 3450, 450, 330));
    Text5->setAlignment(Qt::AlignCenter);
    KeyboardAccess::nameAfter(Label12, Text5);
    Text5->setToolTip(
        QStringLiteral("Please enter the number how much forms are before the form you submit"));
    Command16 = button(frame, QStringLiteral("Command16"), QStringLiteral("Auto Generate Script"),
                       QRect(6030, 3420, 2085, 375));
    Command11 = button(frame, QStringLiteral("Command11"), QStringLiteral("Generate data file"),
                       QRect(8130, 3420, 2085, 375));

    connect(Command16, &QPushButton::clicked, this, &GeneratorArea::autoGenerate);
    connect(Command11, &QPushButton::clicked, this, [this, frame] {
        showFileFailure(m_messages, frame, Command11->text(),
                        ScriptGenerator::GenerateDataFile(
                            m_authoring.editor.script(), m_separator(),
                            FileRequestPresets::asker(m_dialogs, frame, FilePreset::GenerateDataFile),
                            [this](const QString& line) { return m_authoring.editor.recordedSample(line); }));
    });
    // The walk drives the page: not while a run does, nor twice at once.
    Command16->setEnabled(!authoring.session.isBusy());
    // The line above covers a session that is already busy when the controls are made; later
    // changes arrive by this signal.
    connect(&authoring.session, &BrowserSession::busyChanged, Command16,
            [this](bool busy) { Command16->setEnabled(!busy); });
}

void GeneratorArea::autoGenerate()
{
    // An empty box counts as no forms before the one to submit, and the 0 is written back so that
    // the user sees what was used.
    if (Text5->text().isEmpty())
        Text5->setText(QStringLiteral("0"));
    const auto count = ScriptGenerator::formsBeforeSubmit(Text5->text());
    // Tests whether the text gave a count at all; without one the action ends here with no
    // message.
    if (!count)
        return;
    const ScriptGenerator::Outcome outcome = m_authoring.generator.AutoGenerateScript(
        *count, m_separator(), FileRequestPresets::asker(m_dialogs, Text5, FilePreset::AutoGenerateScript));
    // Only a failed write gets a box here; other outcomes end without one.
    if (outcome == ScriptGenerator::Outcome::NotWritten)
        showFileFailure(m_messages, Text5, Command16->text(),
                        FileOutcome::failed(m_authoring.generator.writeError()));
}
