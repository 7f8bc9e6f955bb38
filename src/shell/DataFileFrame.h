#pragma once

#include <QGroupBox>

class CommonDialog;
class MessageSeam;
class QLabel;
class QLineEdit;
class QPushButton;
class ScriptEditor;

/// The frame "Load data file": the separator box and "Link file", which puts the data-file line into
/// the script list.
class DataFileFrame : public QGroupBox
{
    Q_OBJECT
public:
    DataFileFrame(ScriptEditor& editor, CommonDialog& dialogs, MessageSeam& messages, QWidget* parent);

    /// The separator box's text (";" unless changed; may be empty).
    QString separator() const;

private:
    QLabel* Label7 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;
};
