#include "shell/Form1.h"

#include "authoring/ScriptAuthoring.h"
#include "core/BoundedText.h"
#include "core/Conversions.h"
#include "core/SettingsStore.h"
#include "execution/run/RunReport.h"
#include "shell/ClassicFrameStyle.h"
#include "shell/FileRequestPresets.h"
#include "shell/Form2.h"
#include "shell/KeyboardAccess.h"
#include "shell/MessageSeam.h"
#include "shell/ProgramIcon.h"
#include "shell/RecordingControl.h"
#include "shell/RunStatusLabel.h"
#include "shell/ScriptCreationFrame.h"
#include "shell/SelectAllOnFocus.h"
#include "shell/TrayIcon.h"
#include "shell/WindowLayout.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindowStateChangeEvent>

using namespace WindowLayout;

namespace {

// Outer sizes of the window in twips. They are applied to the window's own area: the frame around it
// belongs to the window manager and differs from desktop to desktop, and the controls were laid out to
// fit inside these sizes.
constexpr int WindowWidth = 14955;
constexpr int LaidOutHeight = 11430;
constexpr int ExpandedHeight = 11805;
constexpr int CollapsedHeight = 7785;

} // namespace

Form1::Form1(SettingsStore& settings, CommonDialog& dialogs, TrayIcon& tray, MessageSeam& messages,
             BrowserSession& session, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_dialogs(dialogs), m_tray(tray), m_messages(messages),
      m_session(session), m_authoring(std::make_unique<ScriptAuthoring>(session))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quillan - v1.5 - Corvantis"));
    setWindowIcon(ProgramIcon::create());
    // Fixed single border: a minimise button, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(Twips::toPixels(WindowWidth), Twips::toPixels(LaidOutHeight));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(background);
    setAutoFillBackground(true);
    // The font of controls that name none of their own.
    setFont(WindowLayout::windowFont());

    createControls();
    new RecordingControl(*this, *WebBrowser1, *Text1, *m_authoring);

    m_session.runner().setObserver(this);

    RunStatusLabel::install(Label10, m_session.browser(), m_session.runner());
    connect(&m_session.runner(), &ScriptRunner::runningChanged, this, [this](bool running) {
        if (running)
            m_runWords.runStarts();
    });
    // The page serves one run or one walk of the generator at a time: the button stays off meanwhile.
    Command3->setEnabled(!m_session.isBusy());
    connect(&m_session, &BrowserSession::busyChanged, Command3,
            [this](bool busy) { Command3->setEnabled(!busy); });
    // What went wrong with a run is shown once the run is over: a box open during the run would hold it
    // up, and with it the schedules waiting for the browser.
    connect(&m_session, &BrowserSession::busyChanged, this, [this](bool busy) {
        if (!busy && !m_runFailures.isEmpty())
            QTimer::singleShot(0, this, &Form1::showRunFailures);
    });
    connect(Text1, &QLineEdit::returnPressed, this,
            [this] { m_authoring->inspection.navigate(Text1->text()); });
    connect(&m_authoring->inspection, &PageInspection::addressChanged, Text1, &QLineEdit::setText);
    // The user's tick only: the one that start() sets shows what is stored already.
    connect(Check2, &QCheckBox::clicked, this, [this](bool ticked) {
        if (!m_settings.setOn(SettingKeys::StartHidden, ticked))
            m_messages.showError(this, QString(), m_settings.writeFailureNote());
    });
    connect(Command3, &QPushButton::clicked, this, &Form1::runChosenScript);
    connect(Command13, &QPushButton::clicked, this, [this] {
        if (m_scheduleWindow)
            m_scheduleWindow->exec();
    });
    connect(Command14, &QPushButton::clicked, this, &Form1::toggleScriptCreation);
    connect(Command15, &QPushButton::clicked, this, &Form1::openProgramFolder);
    connect(&m_tray, &TrayIcon::activated, this, &Form1::onTrayActivated);
    // Esc stops the run that the window shows, as closing it would; only while there is one, so that
    // the page gets its Esc otherwise.
    auto* stopRun = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopRun->setEnabled(m_session.runner().isRunning());
    connect(&m_session.runner(), &ScriptRunner::runningChanged, stopRun, &QShortcut::setEnabled);
    connect(stopRun, &QShortcut::activated, this, [this] { m_session.runner().requestStop(); });
}

Form1::~Form1()
{
    // The script-creation area shows the lists of the authoring logic: it goes first.
    delete Frame1;
    m_session.runner().setObserver(nullptr);
}

void Form1::createControls()
{
    // Created before the controls drawn over it, so that they stay on top.
    Frame = place(new QGroupBox(this), QStringLiteral("Frame"), QRect(45, 0, 14865, 7365));

    WebBrowser1 =
        place(new QWebEngineView(Frame), QStringLiteral("WebBrowser1"), QRect(90, 585, 14685, 6315));
    WebBrowser1->setPage(m_session.page());

    const QFont labelFont = fontOf(QStringLiteral("Courier New"), 9.75, true);
    Label6 = place(new QLabel(QStringLiteral("Executed:"), Frame), QStringLiteral("Label6"),
                   QRect(7410, 240, 3075, 255));
    Label6->setFont(labelFont);
    Label11 = place(new QLabel(QStringLiteral("Error:"), Frame), QStringLiteral("Label11"),
                    QRect(10560, 240, 2475, 255));
    Label11->setFont(labelFont);
    // Transparent: the frame shows through.
    Label10 = place(new QLabel(Frame), QStringLiteral("Label10"), QRect(90, 6960, 8865, 255));
    Label10->setFont(fontOf(QStringLiteral("Arial"), 9.75, true));
    Label10->setAutoFillBackground(false);

    Command15 =
        button(Frame, QStringLiteral("Command15"), QStringLiteral("Help"), QRect(9030, 6930, 675, 375));
    Command13 =
        button(Frame, QStringLiteral("Command13"), QStringLiteral("Schedule"), QRect(9750, 6930, 1605, 375));
    Command3 = button(Frame, QStringLiteral("Command3"), QStringLiteral("Run script"),
                      QRect(13140, 6930, 1635, 375));

    Text1 = place(new QLineEdit(QStringLiteral("http://"), this), QStringLiteral("Text1"),
                  QRect(150, 210, 7275, 330));
    Text1->setFont(fontOf(QStringLiteral("Arial"), 9.75));
    SelectAllOnFocus::install(Text1);
    // No caption stands beside the address bar; browsers call it so.
    Text1->setAccessibleName(QStringLiteral("Address"));
    KeyboardAccess::addressBarKeys(this, Text1);
    Check2 = place(new QCheckBox(QStringLiteral("Minimize at startup"), this), QStringLiteral("Check2"),
                   QRect(13170, 210, 1635, 375));
    // The caption stays readable where the system puts a wider font in place of the one the window was
    // laid out with: the box then grows to the left, its right edge staying where it was laid out.
    const int captionWidth = Check2->sizeHint().width();
    if (captionWidth > Check2->width())
        Check2->setGeometry(Check2->geometry().adjusted(Check2->width() - captionWidth, 0, 0, 0));
    Command14 = button(this, QStringLiteral("Command14"), QStringLiteral("Create script"),
                       QRect(11610, 6930, 1575, 375));

    Frame1 = new ScriptCreationFrame(*m_authoring, m_dialogs, m_messages, this);
    ClassicFrameStyle::applyToFrames(this);
}

RunSettings Form1::runSettings(const SettingsStore& settings)
{
    RunSettings run = RunSettings::read(settings);
    run.pages = 1;
    return run;
}

void Form1::start()
{
    if (m_scheduleWindow)
        m_scheduleWindow->load();
    ApplyFlatLook();
    Frame1->addValuePresets();
    m_tray.setRecord(windowIcon(), QStringLiteral("Quillmate"));
    const bool startHidden = m_settings.isOn(SettingKeys::StartHidden);

    toggleScriptCreation();

    if (startHidden) {
        // Minimising takes the window into the tray (see changeEvent) when there is a tray to go to.
        setWindowState(windowState() | Qt::WindowMinimized);
        Check2->setChecked(true);
    }
    // Without a tray host the window starts minimised but shown, or it could never be brought back.
    if (!m_tray.isVisible())
        show();
}

ScriptRunner& Form1::runner()
{
    return m_session.runner();
}

void Form1::setScheduleWindow(Form2* window)
{
    m_scheduleWindow = window;
}

void Form1::runChosenScript()
{
    const QString chosen = FileRequestPresets::askForFile(m_dialogs, this, FilePreset::RunScript);
    // The labels follow the run as it goes, and its end frees the button and shows what went wrong.
    if (!chosen.isEmpty())
        m_session.startRun(RunRequest{chosen});
}

void Form1::toggleScriptCreation()
{
    const int expanded = Twips::toPixels(ExpandedHeight);
    const bool expand = height() != expanded;
    setFixedHeight(expand ? expanded : Twips::toPixels(CollapsedHeight));
    // The window's own area is a little higher than the collapsed window was laid out for, which would
    // leave a strip of the frame's top in sight.
    Frame1->setVisible(expand);
}

void Form1::openProgramFolder()
{
    // Opens the folder in the desktop's file browser; if none can be started, nothing happens.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool justMinimised = isMinimized() && !(change->oldState() & Qt::WindowMinimized);
    // Only hide when the icon can be shown: a hidden window without a tray icon could never come back.
    if (!justMinimised || !m_tray.isAvailable())
        return;
    m_tray.show();
    // Hidden once the state change is over: showMinimized() makes the window visible again after it.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized() && m_tray.isVisible())
            hide();
    });
}

void Form1::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick)
        return;
    setWindowState(Qt::WindowNoState);
    m_tray.hide();
    show();
    activateWindow();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The schedules first, so that nothing new starts while the run in progress is ended.
    if (m_scheduleWindow)
        m_scheduleWindow->unload();
    // A run in progress ends at its next step, and from now on reports to nobody: the window is closed.
    m_session.runner().setObserver(nullptr);
    m_runFailures.clear();
    m_session.requestStop();
    m_tray.hide();
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

void Form1::progressChanged(int done, int passCount)
{
    Label6->setText(QStringLiteral("Executed: %1 / %2").arg(done).arg(passCount));
}

void Form1::errorCountChanged(int errors)
{
    Label11->setText(QStringLiteral("Error: %1").arg(errors));
}

void Form1::showError(const QString& title, const QString& text)
{
    m_runWords.errorShown();
    m_messages.showError(this, title, boundedText(text, ShownMessageChars));
}

void Form1::passEnded(const PassReport& report)
{
    m_runWords.passEnded(report);
}

void Form1::runMessage(const QString& text)
{
    m_runWords.note(text);
}

void Form1::runFailure(const QString& text)
{
    m_runWords.failure(text);
}

void Form1::runEnded(const RunReport& report)
{
    // A record that a stop ended before it was sent was not executed.
    if (m_runWords.passCount() > 0)
        progressChanged(report.tried(), m_runWords.passCount());
    // Said once the run is over; a run that fails alike while the box of an earlier one waits adds no
    // second.
    const QString text = m_runWords.runEnded(report);
    if (!text.isEmpty() && !m_runFailures.contains(text))
        m_runFailures.append(text);
}

void Form1::showRunFailures()
{
    // Not inside a run that took the browser meanwhile (its end brings them), nor inside the box
    // already open: the loop below shows what came meanwhile when that box is closed.
    if (m_showingRunFailures || m_session.isBusy())
        return;
    m_showingRunFailures = true;
    while (!m_runFailures.isEmpty())
        m_messages.showError(this, QStringLiteral("Quillan"),
                             boundedText(m_runFailures.takeFirst(), ShownMessageChars));
    m_showingRunFailures = false;
}
