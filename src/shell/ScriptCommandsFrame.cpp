/*
 * Lays out the controls for entering script commands and connects them to the script editor. A
 * button and the Enter key of its box share one lambda, so both ways of entering an address or a
 * value do the same. In the other direction, the page inspection fills the address box and
 * setValueText fills the value box; neither adds anything to the script by itself. The editor,
 * dialogs and messages are held by reference and must outlive the frame.
 */
#include "shell/ScriptCommandsFrame.h"

#include "authoring/ScriptAuthoring.h"
#include "shell/DataFileFrame.h"
#include "shell/KeyboardAccess.h"
#include "shell/WindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace WindowLayout;

ScriptCommandsFrame::ScriptCommandsFrame(ScriptAuthoring& authoring, CommonDialog& dialogs,
                                         MessageSeam& messages, QWidget* parent)
    : QGroupBox(QStringLiteral("Script Commands"), parent)
{
    place(this, QStringLiteral("Frame3"), QRect(90, 300, 6705, 1455));
    setFont(captionFont());
    paintCaption(this, CaptionRed);

    Label2 =
        caption(this, QStringLiteral("Label2"), QStringLiteral("Url:"), QRect(90, 210, 1455, 330), false);
    Text3 = textBox(this, QStringLiteral("Text3"), QRect(90, 435, 2895, 330));
    Command2 = button(this, QStringLiteral("Command2"), QStringLiteral("Add"), QRect(3000, 450, 1590, 315));
    Label1 = caption(this, QStringLiteral("Label1"), QStringLiteral("Value/Function:"),
                     QRect(90, 780, 1455, 330), false);
    Check1 = place(new QCheckBox(QStringLiteral("Auto Value"), this), QStringLiteral("Check1"),
                   QRect(1770, 780, 1155, 255));
    Check1->setFont(captionFont());
    // Taken from the editor before the toggled signal is connected below, so that showing the
    // state does not write it back.
    Check1->setChecked(authoring.editor.autoValue());
    Command10 =
        button(this, QStringLiteral("Command10"), QStringLiteral("Reset"), QRect(3000, 780, 1590, 225));
    Combo1 = place(new QComboBox(this), QStringLiteral("Combo1"), QRect(90, 1020, 2895, 330));
    Combo1->setFont(textFont());
    // Must come before the connection to lineEdit() below: a combo box that is not editable has no
    // line edit and returns null.
    Combo1->setEditable(true);
    // Enter gives the value to the entry; it does not collect typed values in the list.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Command4 =
        button(this, QStringLiteral("Command4"), QStringLiteral("Set value"), QRect(3000, 1020, 1590, 315));
    Frame2 = new DataFileFrame(authoring.editor, dialogs, messages, this);
    KeyboardAccess::nameAfter(Label2, Text3);
    KeyboardAccess::nameAfter(Label1, Combo1);

    // Captions inside the red frame are black; the frame's colour would reach them otherwise.
    for (QWidget* child : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label1),
                           static_cast<QWidget*>(Check1), static_cast<QWidget*>(Frame2)})
        paintCaption(child, Qt::black);

    // The lambdas capture this reference by reference, which binds them to the editor itself and
    // not to the local name, so they stay valid after the constructor.
    ScriptEditor& editor = authoring.editor;
    const auto add = [this, &editor] { editor.add(Text3->text()); };
    connect(Command2, &QPushButton::clicked, this, add);
    connect(Text3, &QLineEdit::returnPressed, this, add);
    const auto setValue = [this, &editor] { editor.setValue(Combo1->currentText()); };
    connect(Command4, &QPushButton::clicked, this, setValue);
    connect(Combo1->lineEdit(), &QLineEdit::returnPressed, this, setValue);
    connect(Check1, &QCheckBox::toggled, this, [&editor](bool on) { editor.setAutoValue(on); });
    connect(Command10, &QPushButton::clicked, this, [&editor] { editor.reset(); });
    // Replaces whatever stands in the box, typed text included. Setting the text does not emit
    // returnPressed, so the address is added only when a person asks for it.
    connect(&authoring.inspection, &PageInspection::addressChanged, Text3, [this](const QString& address) {
        Text3->setText(address);
        Text3->home(false); // the address from its start, as a typed one would show
    });
}

void ScriptCommandsFrame::addValuePresets()
{
    // Adding items to an empty combo box makes the first one current and writes it into the edit
    // field, so the text is kept here and put back afterwards.
    const QString text = Combo1->currentText();
    Combo1->addItems(ScriptEditor::ValuePresets);
    Combo1->setEditText(text);
}

void ScriptCommandsFrame::setValueText(const QString& text)
{
    // Changes only the shown text; the editor gets it when "Set value" is clicked or Enter is
    // pressed.
    Combo1->setEditText(text);
}

QString ScriptCommandsFrame::separator() const
{
    return Frame2->separator();
}
