#pragma once

#include "core/EventPump.h"
#include "execution/run/BrowserSession.h"
#include "execution/run/RunRequest.h"
#include "execution/run/ScriptRunner.h"

#include <functional>

/// Starts a run and handles events until it has ended, for tests that look at a whole run; the
/// programs never wait so. `Outcome::Busy` at once when the run was refused.
inline RunResult runToEnd(BrowserSession& session, const RunRequest& request)
{
    return EventPump::await<RunResult>([&](std::function<void(RunResult)> done) {
        if (!session.startRun(request, done))
            done(RunResult{{}, RunOutcome::Busy});
    });
}

inline RunResult runToEnd(ScriptRunner& runner, const RunRequest& request)
{
    return EventPump::await<RunResult>([&](std::function<void(RunResult)> done) {
        if (runner.isRunning()) {
            done(RunResult{{}, RunOutcome::Busy});
            return;
        }
        QObject::connect(
            &runner, &ScriptRunner::runEnded, &runner, [done](const RunResult& result) { done(result); },
            Qt::SingleShotConnection);
        runner.start(request);
    });
}
