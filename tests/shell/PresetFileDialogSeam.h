#pragma once

#include "shell/FileDialogSeam.h"

#include <QList>
#include <QStringList>

/// Stands in for the person at the file dialog: answers each dialog with the next prepared choice
/// (a cancel when none is left) and keeps what every dialog was asked to show.
class PresetFileDialogSeam : public FileDialogSeam
{
public:
    /// The next dialog returns these absolute paths; an empty list cancels it.
    void answerNext(const QStringList& paths) { m_answers.append(paths); }
    void cancelNext() { m_answers.append(QStringList()); }

    /// The dialogs asked for so far, oldest first.
    QList<FileDialogSetup> asked;

    QStringList choose(const FileDialogSetup& setup) override
    {
        asked.append(setup);
        return m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
    }

private:
    QList<QStringList> m_answers;
};
