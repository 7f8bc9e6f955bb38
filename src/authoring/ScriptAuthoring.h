#pragma once

#include "authoring/PageInspection.h"
#include "authoring/PageRecorder.h"
#include "authoring/ScriptEditor.h"
#include "authoring/ScriptGenerator.h"
#include "execution/run/BrowserSession.h"

/// The logic of a window's script-creation area on one browser session: the page's lists, the script
/// being written, the generator and the recorder.
struct ScriptAuthoring
{
    explicit ScriptAuthoring(BrowserSession& browserSession)
        : session(browserSession), inspection(browserSession), editor(browserSession.browser()),
          generator(browserSession, inspection), recorder(browserSession.answeringPage())
    {
    }

    BrowserSession& session;
    PageInspection inspection;
    ScriptEditor editor;
    ScriptGenerator generator;
    PageRecorder recorder;
};
