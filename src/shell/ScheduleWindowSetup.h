#pragma once

class BrowserSession;
class Clock;
class CommonDialog;
class Form1;
class Form2;
class MessageSeam;
class SettingsStore;

/// Makes the schedule window and hands it to the main window: owned by the main window, over which it
/// is shown, it runs scripts in the main window's browser as runs nobody started by hand
/// (`RunUnattended`), and starts them only
/// while that browser is free (no run, no walk of the generator), the waiting ones once it is again.
Form2* addScheduleWindow(Form1& form, BrowserSession& session, SettingsStore& settings, CommonDialog& dialogs,
                         MessageSeam& messages, const Clock& clock);
