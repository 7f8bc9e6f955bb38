#include "shell/ScheduleWindowSetup.h"

#include "shell/Form1.h"
#include "shell/Form2.h"

#include "scheduling/ScheduleService.h"

Form2* addScheduleWindow(Form1& form, ScheduleService& service, CommonDialog& dialogs, MessageSeam& messages)
{
    auto* schedule = new Form2(service, dialogs, messages, &form);
    // Runs that a schedule or hot folder starts are told by the tray icon, not by boxes.
    QObject::connect(&service, &ScheduleService::runStarted, &form,
                     [&form](const QString& script, bool) { form.unattendedRunStarts(script); });
    QObject::connect(
        &service, &ScheduleService::runEnded, &form,
        [&form](const QString&, bool, const RunResult& result) { form.unattendedRunEnded(result); });
    form.setScheduleWindow(schedule);
    return schedule;
}
