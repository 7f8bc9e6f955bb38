#pragma once

class BrowserSession;
class CommonDialog;
class Form1;
class Form2;
class MessageSeam;
class ScheduleService;
class TrayIcon;

/// Makes the schedule window, a view of `service`, and hands it to the main window, which owns it,
/// shows it over itself, loads it at its start and unloads it when it closes. The service's runs go on
/// `runs`, a session of their own beside the main window's, so that they never take the page a person
/// is using; the main window tells of them in its title and through `tray` (ScheduledRunDisplay), and
/// its close stops the one in progress.
Form2* addScheduleWindow(Form1& form, ScheduleService& service, BrowserSession& runs, TrayIcon& tray,
                         CommonDialog& dialogs, MessageSeam& messages);
