#pragma once

#include <QGroupBox>

class CommonDialog;
class MessageSeam;
class ScriptCommandsFrame;
struct ScriptAuthoring;

/// The frame "Script Creation" of the main window: the page's lists, the script commands, the script
/// list with its files, and the generator, each area wired to the script-authoring logic.
class ScriptCreationFrame : public QGroupBox
{
    Q_OBJECT
public:
    ScriptCreationFrame(ScriptAuthoring& authoring, CommonDialog& dialogs, MessageSeam& messages,
                        QWidget* parent);

    /// Puts the value presets into the value box (a step of the window's start-up).
    void addValuePresets();

private:
    ScriptCommandsFrame* Frame3 = nullptr;
};
