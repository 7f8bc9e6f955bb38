#pragma once

#include "execution/run/RunObserver.h"
#include "execution/run/RunSettings.h"
#include "execution/run/ScriptRunner.h"
#include "shell/RunEndWords.h"

#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>

class BrowserSession;
class CommonDialog;
class Form2;
class MessageSeam;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineView;
class ScriptCreationFrame;
class SettingsStore;
class TrayIcon;
struct ScriptAuthoring;

/// The main window: the embedded browser with its address box and run labels, the main buttons and the
/// collapsible "Script Creation" area. It wires the controls to the browser session, the settings
/// store, the file dialogs and the tray icon; it lives as long as the program.
class Form1 : public QWidget, private RunObserver
{
    Q_OBJECT
public:
    /// The window shows `session`'s page and reports its runs; the session outlives the window.
    Form1(SettingsStore& settings, CommonDialog& dialogs, TrayIcon& tray, MessageSeam& messages,
          BrowserSession& session, QWidget* parent = nullptr);
    ~Form1() override;

    /// What the window's session runs with: the store's settings, read once at start, on the one page
    /// that the window shows.
    static RunSettings runSettings(const SettingsStore& settings);

    /// The start-up order: loads the schedule window (hidden), gives both windows' controls their flat
    /// look, puts the value presets into the value box, fills the tray icon's record, reads the stored
    /// start-up state, opens the script-creation area, and either shows the window or,
    /// when "Minimize at startup" is set, minimises it into the tray.
    void start();

    ScriptRunner& runner();

    /// The schedule window that "Schedule" shows, loaded by start() and unloaded when this window
    /// closes. It is made after this window; its runs go on a page of their own.
    void setScheduleWindow(Form2* window);

Q_SIGNALS:
    /// The user closed the window: the program ends.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    /// Once, when both windows exist: flat combo boxes in both, a thin edge around every button of this
    /// window, and room to scroll sideways in its list boxes.
    void ApplyFlatLook();
    /// This window's control of that designer name; controls of the schedule window do not count.
    template <typename Control> Control* ownControl(const QString& name) const;
    void runChosenScript();
    void toggleScriptCreation();
    void openProgramFolder();
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);

    void progressChanged(int done, int passCount) override;
    void errorCountChanged(int errors) override;
    void showError(const QString& title, const QString& text) override;
    void runMessage(const QString& text) override;
    void runFailure(const QString& text) override;
    void passEnded(const PassReport& report) override;
    void runEnded(const RunReport& report) override;
    /// Shows what went wrong with the runs that are over, one box each, once the browser is free.
    void showRunFailures();

    SettingsStore& m_settings;
    CommonDialog& m_dialogs;
    TrayIcon& m_tray;
    MessageSeam& m_messages;
    BrowserSession& m_session;
    std::unique_ptr<ScriptAuthoring> m_authoring;
    QPointer<Form2> m_scheduleWindow;
    QStringList m_runFailures; ///< not shown yet
    RunEndWords m_runWords;    ///< of the run in progress
    bool m_showingRunFailures = false;

    QLineEdit* Text1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QGroupBox* Frame = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* Command15 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command14 = nullptr;
    QPushButton* Command3 = nullptr;
    ScriptCreationFrame* Frame1 = nullptr;
};
