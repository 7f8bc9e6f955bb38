#pragma once

#include "CapturingMessageSeam.h"
#include "FakeTrayIcon.h"
#include "PresetFileDialogSeam.h"
#include "camera/ViewPageCamera.h"
#include "core/SettingsStore.h"
#include "execution/page/AnsweringPage.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/run/BrowserSession.h"
#include "scheduling/ScheduleService.h"
#include "shell/CommonDialog.h"
#include "shell/Form1.h"
#include "shell/Form2.h"
#include "shell/ScheduleWindowSetup.h"
#include "support/ManualClock.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

/// The control of that name in `window` itself, not in a window inside it: the schedule window's
/// controls share designer names with the main window's.
template <typename T> T* ownControl(QWidget* window, const QString& name)
{
    for (T* control : window->findChildren<T*>(name))
        if (control->window() == window)
            return control;
    return nullptr;
}

/// The texts of a list's entries (of its first column).
inline QStringList listRows(const QAbstractItemView* view)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts.append(view->model()->index(row, 0).data().toString());
    return texts;
}

/// One start of the program: its own settings store on the settings file the test names (programs of
/// one test share it, as starts of the program share the user's), its dialogs, its tray, its clock, its
/// browser and its main window, and the schedule window when a test asks for it.
/// The file dialogs, the tray host, the message boxes and the clock are stood in for.
struct TestProgram
{
    /// `environment`: where runs put "error.txt".
    explicit TestProgram(const QString& settingsFile, bool trayAvailable = true,
                         const RunEnvironment& environment = RunEnvironment::forThisProgram())
        : settings(settingsFile), dialogs(makeFileDialog()), tray(makeTray(trayAvailable)),
          session(std::make_unique<AnsweringPage>(), environment, clock, Form1::runSettings(settings),
                  ViewPageCamera::maker()),
          scheduleSession(WebEngineBrowser::createOffscreenPage(), environment, clock,
                          Form1::runSettings(settings), ViewPageCamera::maker()),
          form(settings, dialogs, *tray, messages, session)
    {
    }

    /// The schedule window as the program start makes it: owned by the main window, running scripts on
    /// a page of their own. Its lock lies beside the settings file.
    Form2& addScheduleWindow()
    {
        scheduleService =
            ScheduleService::forSession(scheduleSession, settings, clock, ScheduleService::Role::Window,
                                        scheduleLockPath(settings.fileName()));
        schedule = ::addScheduleWindow(form, *scheduleService, scheduleSession, *tray, dialogs, messages);
        return *schedule;
    }

    /// The lock that tells who runs the schedules, in the test's folder rather than the user's.
    static QString scheduleLockPath(const QString& settingsFile)
    {
        return QFileInfo(settingsFile).absoluteDir().filePath(QStringLiteral("schedules.lock"));
    }

    template <typename T> T* control(const char* name) const
    {
        return form.findChild<T*>(QLatin1String(name));
    }
    QString label(const char* name) const { return control<QLabel>(name)->text(); }

    /// Types the address into the main window's address bar and presses Enter; true once the page has
    /// loaded and "Items:" lists `fields` fields.
    bool openPage(const QString& address, int fields)
    {
        auto* addressBar = ownControl<QLineEdit>(&form, QStringLiteral("Text1"));
        addressBar->setText(address);
        // Connected after the window's page inspection, so its handler has listed the page by then.
        // (A loop that polls and sleeps would slow the engine down, which works through many events.)
        QSignalSpy completed(&session.waiter(), &PageWaiter::documentCompleted);
        QTest::keyClick(addressBar, Qt::Key_Return);
        return completed.wait(10000) &&
               listRows(ownControl<QListView>(&form, QStringLiteral("List1"))).size() == fields;
    }

    std::unique_ptr<FileDialogSeam> makeFileDialog()
    {
        auto seam = std::make_unique<PresetFileDialogSeam>();
        fileDialog = seam.get();
        return seam;
    }
    static std::unique_ptr<FakeTrayIcon> makeTray(bool available)
    {
        auto tray = std::make_unique<FakeTrayIcon>();
        tray->available = available;
        return tray;
    }

    SettingsStore settings;
    PresetFileDialogSeam* fileDialog = nullptr;
    CommonDialog dialogs;
    std::unique_ptr<FakeTrayIcon> tray;
    CapturingMessageSeam messages;
    ManualClock clock;
    BrowserSession session;
    BrowserSession scheduleSession; ///< the schedules' own page
    std::unique_ptr<ScheduleService> scheduleService;
    Form1 form;
    Form2* schedule = nullptr;
};
