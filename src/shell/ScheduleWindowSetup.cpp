#include "shell/ScheduleWindowSetup.h"

#include "shell/Form1.h"
#include "shell/Form2.h"

Form2* addScheduleWindow(Form1& form, ScheduleService& service, CommonDialog& dialogs, MessageSeam& messages)
{
    auto* schedule = new Form2(service, dialogs, messages, &form);
    form.setScheduleWindow(schedule);
    return schedule;
}
