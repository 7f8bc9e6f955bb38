#pragma once

#include "execution/RunEnvironment.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DataFile;
class Replacements;

/// The data side of one run: replacement table, data file and its records, values of field lines,
/// refused records and what becomes of the data file at the end. Lives for one run.
class RunData
{
public:
    /// `scriptPath` is the script's full path (its folder is where a relative data file is looked for
    /// second); `delit` -1 deletes the data file at the end; `datasets` as the run was asked.
    RunData(RunEnvironment environment, QString scriptPath, qint16 delit, qint32 datasets);
    ~RunData();
    RunData(const RunData&) = delete;
    RunData& operator=(const RunData&) = delete;

    void LoadReplacements();

    struct Passes
    {
        int passCount = 1;
        int firstCommandLine = 2; ///< 1-based number of the first command line
    };
    /// Handles line 2 of the script. Nothing when the run must end (a data file named but not found).
    std::optional<Passes> PrepareData(const QStringList& scriptLines, int itemCount);

    struct Evaluation
    {
        bool refused = false; ///< the current record is malformed: it was logged, the pass ends
        QString value;
    };
    /// The value of a field line whose type is not "submit".
    Evaluation EvaluateValue(const QString& line);

    void AdvanceRecord();
    /// Rewrites, empties or deletes the data file as `datasets` and `delit` ask; no file without data line.
    void FinishData();

    bool usesData() const { return m_usesData; }
    QString dataPath() const { return m_dataPath; }

private:
    bool currentRecordIsWellFormed() const;
    void refuseCurrentRecord();
    void makeCurrent(qsizetype index);
    QString randomValue(const QString& function);
    QString columnValue(const QString& function) const;

    RunEnvironment m_environment;
    QString m_scriptPath;
    qint16 m_delit;
    qint32 m_datasets;
    std::unique_ptr<Replacements> m_replacements;
    std::unique_ptr<DataFile> m_dataFile;
    bool m_usesData = false;
    QString m_dataPath;
    QString m_separator;
    int m_itemCount = 0;
    qsizetype m_recordIndex = 0;
    QString m_currentRecord;
    QRandomGenerator m_random;
};
