#pragma once

#include <QObject>

class QAction;
class QLabel;
class QLineEdit;
class QWebEngineView;
struct ScriptAuthoring;

/// The recording mode of the main window: F9 switches it on and off; while it is on, a sign over the page's
/// top right corner says so, and what the person does in the page, and each address they type into the
/// address bar, becomes lines of the script list. A run or the generator's walk that takes the page ends it
/// first: recording and running never mix.
class RecordingControl : public QObject
{
public:
    /// Works on `view` and `addressBar` of `window`, recording into `authoring`'s script list.
    RecordingControl(QWidget& window, QWebEngineView& view, QLineEdit& addressBar,
                     ScriptAuthoring& authoring);

    QAction& toggle() { return *m_toggle; }

private:
    void setRecording(bool on);
    void addressTyped();

    QWebEngineView& m_view;
    QLineEdit& m_addressBar;
    ScriptAuthoring& m_authoring;
    QAction* m_toggle;
    QLabel* m_sign;
};
