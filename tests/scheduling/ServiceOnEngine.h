#pragma once

#include "camera/PrintedPageCamera.h"
#include "core/SettingsStore.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/records/RunEnvironment.h"
#include "execution/run/BrowserSession.h"
#include "scheduling/ScheduleService.h"

#include <memory>

/// The schedules as a program holds them, without a window: a browser session on the real engine,
/// offscreen, a settings store on the test's own file, and the schedule service bound to the session as
/// the programs bind it.
struct ServiceOnEngine
{
    /// `folder`: the settings file, the lock and "error.txt" go below it.
    ServiceOnEngine(const QString& folder, const Clock& clock,
                    ScheduleService::Role role = ScheduleService::Role::Window)
        : session(WebEngineBrowser::createOffscreenPage(),
                  RunEnvironment{folder + QStringLiteral("/program"), folder + QStringLiteral("/user")},
                  clock, RunSettings(), PrintedPageCamera::maker()),
          settings(folder + QStringLiteral("/Quillan.ini")),
          service(ScheduleService::forSession(session, settings, clock, role,
                                              folder + QStringLiteral("/schedules.lock")))
    {
    }

    ScriptRunner& runner() { return session.runner(); }

    BrowserSession session;
    SettingsStore settings;
    std::unique_ptr<ScheduleService> service;
};
