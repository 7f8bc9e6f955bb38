#pragma once

/// Settings the web engine reads once, when it starts: called at the top of main() of every program
/// and test, before the application object exists.
namespace EngineSetup {

/// - Adds `--disable-ipc-flooding-protection` to QTWEBENGINE_CHROMIUM_FLAGS (flags already there are
///   kept, none is doubled): the engine's Chromium otherwise drops, without a request or a load event,
///   navigations started by script past 200 in 10 seconds, which loses records of longer runs.
/// - Switches the back-forward cache off (`--disable-features=BackForwardCache`, added to a list of
///   features already there): it keeps every page left behind alive and frozen, in case the history goes
///   back to it, which nothing here does; that costs a run's engine about a twentieth of its CPU per record.
/// - When running as root, switches the engine's sandbox off (QTWEBENGINE_DISABLE_SANDBOX=1), which
///   cannot start under root, and says so once on stderr; a value the caller set is left alone.
/// - Silences the engine's many-line report of its graphics set-up, which it prints on every start
///   without a display (QT_LOGGING_RULES can bring it back).
void prepare();

} // namespace EngineSetup
