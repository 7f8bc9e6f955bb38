/*
 * Puts the areas of script creation on one frame and joins those that need each other's data: a
 * value opened in the script list goes to the value box, and the generator gets the separator from
 * the commands frame.
 */
#include "shell/ScriptCreationFrame.h"

#include "authoring/ScriptAuthoring.h"
#include "shell/GeneratorArea.h"
#include "shell/PageListsArea.h"
#include "shell/ScriptCommandsFrame.h"
#include "shell/ScriptListArea.h"
#include "shell/WindowLayout.h"

using namespace WindowLayout;

ScriptCreationFrame::ScriptCreationFrame(ScriptAuthoring& authoring, CommonDialog& dialogs,
                                         MessageSeam& messages, QWidget* parent)
    : QGroupBox(QStringLiteral("Script Creation"), parent)
{
    place(this, QStringLiteral("Frame1"), QRect(60, 7440, 14865, 3945));
    setFont(fontOf(QStringLiteral("MS Sans Serif"), 9.75, true));

    Frame3 = new ScriptCommandsFrame(authoring, dialogs, messages, this);
    auto* scriptList = new ScriptListArea(authoring.editor, dialogs, messages, this);
    new PageListsArea(authoring, this);
    // The callback asks Frame3 at each call, so a separator changed later is seen. Frame3 must
    // therefore be set before the generator can call it.
    new GeneratorArea(
        authoring, dialogs, messages, [this] { return Frame3->separator(); }, this);

    connect(scriptList, &ScriptListArea::valueOpened, Frame3, &ScriptCommandsFrame::setValueText);
}

void ScriptCreationFrame::addValuePresets()
{
    Frame3->addValuePresets();
}
