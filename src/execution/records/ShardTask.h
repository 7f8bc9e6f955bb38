#pragma once

#include <QString>

/// One task of a job that splits one data file among `count` copies of a run started by a cluster's
/// scheduler (task `index`, from 0). Everything a task writes is named by it, so that no two machines
/// ever append to one file over a shared folder.
struct ShardTask
{
    int index = 0;
    int count = 0; ///< 0: the run is no task of a split job

    bool isSet() const { return count > 0; }
    /// "I/N", as the journal shows it.
    QString label() const { return QStringLiteral("%1/%2").arg(index).arg(count); }
    /// ".task-I-of-N", put into the names of the task's own files.
    QString nameSuffix() const { return QStringLiteral(".task-%1-of-%2").arg(index).arg(count); }
    /// `name` with the task put before its last suffix: "error.txt" gives "error.task-1-of-4.txt".
    QString inName(const QString& name) const
    {
        if (!isSet())
            return name;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (dot <= slash + 1)
            return name + nameSuffix();
        return name.left(dot) + nameSuffix() + name.mid(dot);
    }
};
