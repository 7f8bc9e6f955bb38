/*
 * Creates the schedule window and the display for scheduled runs, makes the main form's closing
 * ask the browser session to stop, and gives the window to both form and caller.
 */
#include "shell/ScheduleWindowSetup.h"

#include "execution/run/BrowserSession.h"
#include "shell/Form1.h"
#include "shell/Form2.h"
#include "shell/ScheduledRunDisplay.h"

Form2* addScheduleWindow(Form1& form, ScheduleService& service, BrowserSession& runs, TrayIcon& tray,
                         CommonDialog& dialogs, MessageSeam& messages)
{
    auto* schedule = new Form2(service, dialogs, messages, &form);
    new ScheduledRunDisplay(form, tray, runs.runner(), service);
    QObject::connect(&form, &Form1::closed, &runs, &BrowserSession::requestStop);
    form.setScheduleWindow(schedule);
    return schedule;
}
