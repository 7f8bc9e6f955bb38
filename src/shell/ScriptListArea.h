#pragma once

#include <QObject>

class CommonDialog;
class MessageSeam;
class QLabel;
class QListView;
class QPushButton;
class QWidget;
class ScriptEditor;

/// The script list of the script-creation area with its buttons: move up, "Clear", move down, and
/// "Open script" and "Save script" below it. Its controls sit on the frame they are given.
class ScriptListArea : public QObject
{
    Q_OBJECT
public:
    ScriptListArea(ScriptEditor& editor, CommonDialog& dialogs, MessageSeam& messages, QWidget* frame);

Q_SIGNALS:
    /// An opened entry's value, for the value box.
    void valueOpened(const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScriptEditor& m_editor;
    QLabel* Label5 = nullptr;
    QListView* List3 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command5 = nullptr;
};
