#pragma once

#include "authoring/PageInspection.h"
#include "authoring/ScriptEditor.h"
#include "authoring/ScriptGenerator.h"
#include "execution/run/BrowserSession.h"

/// The logic of a window's script-creation area on one browser session: the page's lists, the script
/// being written and the generator.
struct ScriptAuthoring
{
    explicit ScriptAuthoring(BrowserSession& browserSession)
        : session(browserSession), inspection(browserSession), editor(browserSession.browser()),
          generator(browserSession, inspection)
    {
    }

    BrowserSession& session;
    PageInspection inspection;
    ScriptEditor editor;
    ScriptGenerator generator;
};
