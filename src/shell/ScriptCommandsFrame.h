#pragma once

#include <QGroupBox>

class CommonDialog;
class DataFileFrame;
class MessageSeam;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct ScriptAuthoring;

/// The frame "Script Commands": the "Url:" box with "Add", the value box with "Set value", "Auto
/// Value" with "Reset", and the frame "Load data file".
class ScriptCommandsFrame : public QGroupBox
{
    Q_OBJECT
public:
    ScriptCommandsFrame(ScriptAuthoring& authoring, CommonDialog& dialogs, MessageSeam& messages,
                        QWidget* parent);

    /// Puts the value presets into the value box's list; the box's text stays as it is.
    void addValuePresets();
    void setValueText(const QString& text);
    QString separator() const;

private:
    QLabel* Label2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command10 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command4 = nullptr;
    DataFileFrame* Frame2 = nullptr;
};
