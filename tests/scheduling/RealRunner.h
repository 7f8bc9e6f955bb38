#pragma once

#include "execution/BrowserSession.h"
#include "execution/RunEnvironment.h"
#include "execution/ScriptRunner.h"
#include "execution/WebEngineBrowser.h"
#include "scheduling/RunGate.h"

#include <QWebEnginePage>

/// The browser session on the real engine, offscreen, as the main window holds one, with the gate
/// through which the schedules reach it wired as the program start wires it.
struct RealRunner
{
    explicit RealRunner(const RunEnvironment& environment)
        : session(WebEngineBrowser::createOffscreenPage(), environment), runner(session.runner()),
          gate([this](const QString& FileList, qint16 delit, qint32 datasets, RunStart startedBy) {
              return session.RunScript(FileList, delit, datasets, startedBy);
          })
    {
        QObject::connect(&session, &BrowserSession::busyChanged, &gate, &RunGate::setBrowserBusy);
    }

    BrowserSession session;
    ScriptRunner& runner;
    RunGate gate;
};
