#pragma once

/// Settings the web engine reads once, when it starts: called at the top of main() of every program
/// and test, before the application object exists.
namespace EngineSetup {

/// - Adds `--disable-ipc-flooding-protection` to QTWEBENGINE_CHROMIUM_FLAGS (flags already there are
///   kept, none is doubled): the engine's Chromium otherwise drops, without a request or a load event,
///   navigations started by script past 200 in 10 seconds, which loses records of longer runs.
/// - When running as root, switches the engine's sandbox off (QTWEBENGINE_DISABLE_SANDBOX=1), which
///   cannot start under root, and says so once on stderr; a value the caller set is left alone.
/// - Silences the engine's many-line report of its graphics set-up, which it prints on every start
///   without a display (QT_LOGGING_RULES can bring it back).
void prepare();

} // namespace EngineSetup
