#include "shell/RecordingControl.h"

#include "authoring/ScriptAuthoring.h"
#include "execution/script/ScriptLine.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QWebEngineView>

RecordingControl::RecordingControl(QWidget& window, QWebEngineView& view, QLineEdit& addressBar,
                                   ScriptAuthoring& authoring)
    : QObject(&window), m_view(view), m_addressBar(addressBar), m_authoring(authoring),
      m_toggle(new QAction(QStringLiteral("Record my input"), &window)),
      m_sign(new QLabel(view.parentWidget()))
{
    m_toggle->setObjectName(QStringLiteral("RecordInput"));
    m_toggle->setCheckable(true);
    m_toggle->setShortcut(QKeySequence(Qt::Key_F9));
    m_toggle->setShortcutContext(Qt::WindowShortcut);
    window.addAction(m_toggle);
    connect(m_toggle, &QAction::toggled, this, &RecordingControl::setRecording);

    // Over the page, not in place of a control: the window's layout stays as it is.
    m_sign->setObjectName(QStringLiteral("RecordingSign"));
    m_sign->setText(QStringLiteral("\u25CF Recording: F9 stops"));
    m_sign->setStyleSheet(QStringLiteral("background:#c00000;color:white;padding:2px 6px;font-weight:bold"));
    m_sign->adjustSize();
    m_sign->hide();

    connect(&m_addressBar, &QLineEdit::returnPressed, this, &RecordingControl::addressTyped);
    connect(
        &m_authoring.recorder, &PageRecorder::stepTaken, this,
        [this](const RecordedStep& step) { m_authoring.editor.record(step); }, Qt::QueuedConnection);
    connect(&m_authoring.session, &BrowserSession::busyChanged, this, [this](bool busy) {
        if (busy)
            m_toggle->setChecked(false);
    });
}

void RecordingControl::setRecording(bool on)
{
    // The page is a run's or the walk's while they hold it.
    if (on && m_authoring.session.isBusy()) {
        m_toggle->setChecked(false);
        return;
    }
    if (on)
        m_authoring.recorder.start();
    else
        m_authoring.recorder.stop();
    // The view draws its pages into widgets of its own: the sign lies over it as a sibling.
    m_sign->move(m_view.geometry().topRight() + QPoint(-m_sign->width() - 4, 4));
    m_sign->setVisible(on);
    m_sign->raise();
}

void RecordingControl::addressTyped()
{
    const QString address = m_addressBar.text().trimmed();
    // The first one is the script's start address when the script is empty, as it stands first.
    if (m_authoring.recorder.isRecording() && ScriptLine::isAddressLine(address))
        m_authoring.editor.add(address);
}
