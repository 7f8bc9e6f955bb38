#pragma once

#include "core/EventPump.h"
#include "execution/run/BrowserSession.h"
#include "execution/run/RunRequest.h"
#include "execution/run/ScriptRunner.h"

#include <functional>

/// Starts a run and handles events until it has ended, for tests that look at a whole run; the
/// programs never wait so. `Outcome::Busy` at once when the run was refused.
inline ScriptRunner::Result runToEnd(BrowserSession& session, const RunRequest& request)
{
    return EventPump::await<ScriptRunner::Result>([&](std::function<void(ScriptRunner::Result)> done) {
        if (!session.startRun(request, done))
            done({ScriptRunner::Outcome::Busy, 0});
    });
}

inline ScriptRunner::Result runToEnd(ScriptRunner& runner, const RunRequest& request)
{
    return EventPump::await<ScriptRunner::Result>([&](std::function<void(ScriptRunner::Result)> done) {
        if (runner.isRunning()) {
            done({ScriptRunner::Outcome::Busy, 0});
            return;
        }
        QObject::connect(
            &runner, &ScriptRunner::runEnded, &runner,
            [done](const ScriptRunner::Result& result) { done(result); }, Qt::SingleShotConnection);
        runner.start(request);
    });
}
