#pragma once

#include <QList>
#include <QString>

/// One thing the person did in the page while recording (PageRecorder), as a script line would do it.
struct RecordedStep
{
    enum class Kind {
        Value,    ///< a text, password or text area left after a change: `value`
        List,     ///< a list's choice changed: `options`, the chosen ones
        Checkbox, ///< `checked`
        Radio,    ///< the button at `position` of its group was chosen
        Submit,   ///< the submit button named `element` was pressed ("" for none)
        Link,     ///< the link at `position` of the page's links was followed
    };
    struct Option
    {
        int position = 0;
        QString text;
    };

    Kind kind = Kind::Value;
    QString formKey; ///< as page inspection lists the form: its name, or its position ("" for the first)
    QString type;    ///< the control's type, as a field entry has it
    QString element; ///< the control's name
    QString value;
    bool checked = false;
    int position = 0;
    QList<Option> options;
};
