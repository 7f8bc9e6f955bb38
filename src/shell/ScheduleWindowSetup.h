#pragma once

class CommonDialog;
class Form1;
class Form2;
class MessageSeam;
class ScheduleService;

/// Makes the schedule window, a view of `service`, and hands it to the main window, which owns it,
/// shows it over itself, loads it at its start and unloads it when it closes. The runs that the
/// service starts are runs nobody started by hand for the main window (its tray tells of them).
Form2* addScheduleWindow(Form1& form, ScheduleService& service, CommonDialog& dialogs, MessageSeam& messages);
