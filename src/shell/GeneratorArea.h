#pragma once

#include <QObject>

#include <functional>

class CommonDialog;
class MessageSeam;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
struct ScriptAuthoring;

/// The generator's controls in the script-creation area: "Forms befor submit.:", "Auto Generate
/// Script" and "Generate data file". Its controls sit on the frame they are given.
class GeneratorArea : public QObject
{
    Q_OBJECT
public:
    /// `separator` reads the separator box of the frame "Load data file".
    GeneratorArea(ScriptAuthoring& authoring, CommonDialog& dialogs, MessageSeam& messages,
                  std::function<QString()> separator, QWidget* frame);

private:
    void autoGenerate();

    ScriptAuthoring& m_authoring;
    CommonDialog& m_dialogs;
    MessageSeam& m_messages;
    std::function<QString()> m_separator;
    QLabel* Label12 = nullptr;
    QLineEdit* Text5 = nullptr;
    QPushButton* Command16 = nullptr;
    QPushButton* Command11 = nullptr;
};
