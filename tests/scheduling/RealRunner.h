#pragma once

#include "execution/PageWaiter.h"
#include "execution/RunEnvironment.h"
#include "execution/ScriptRunner.h"
#include "execution/WebEngineBrowser.h"
#include "scheduling/RunGate.h"

#include <QWebEnginePage>

#include <memory>

/// The runner on the real engine, offscreen, as the main window holds one, with the gate through which
/// the schedules reach it wired as the program start wires it.
struct RealRunner
{
    explicit RealRunner(const RunEnvironment& environment)
        : page(WebEngineBrowser::createOffscreenPage()), browser(page.get()), waiter(browser),
          runner(browser, waiter, environment),
          gate([this](const QString& FileList, qint16 delit, qint32 datasets) {
              return runner.RunScript(FileList, delit, datasets);
          })
    {
        QObject::connect(&runner, &ScriptRunner::runningChanged, &gate, &RunGate::setBrowserBusy);
    }

    std::unique_ptr<QWebEnginePage> page;
    WebEngineBrowser browser;
    PageWaiter waiter;
    ScriptRunner runner;
    RunGate gate;
};
