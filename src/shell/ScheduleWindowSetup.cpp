#include "shell/ScheduleWindowSetup.h"

#include "execution/BrowserSession.h"
#include "shell/Form1.h"
#include "shell/Form2.h"

Form2* addScheduleWindow(Form1& form, BrowserSession& session, SettingsStore& settings, CommonDialog& dialogs,
                         MessageSeam& messages, const Clock& clock)
{
    auto* schedule = new Form2(
        settings, dialogs, messages, clock,
        [&form](const QString& FileList, qint16 delit, qint32 datasets, RunStart startedBy) {
            return form.RunScript(FileList, delit, datasets, startedBy);
        },
        &form);
    QObject::connect(&session, &BrowserSession::busyChanged, schedule, &Form2::setBrowserBusy);
    form.setScheduleWindow(schedule);
    return schedule;
}
