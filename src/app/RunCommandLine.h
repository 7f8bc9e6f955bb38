#pragma once

#include "execution/records/RunEnvironment.h"
#include "execution/records/ShardTask.h"
#include "execution/run/RunRequest.h"
#include "execution/run/RunSettings.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

/// What `quillan-run` was asked to do.
struct RunCommandLine
{
    enum class Action { Run, Check, Help, Report, Invalid };

    Action action = Action::Invalid;
    QString error;           ///< why the command line is invalid
    QString scriptPath;      ///< SCRIPT
    qint32 records = 0;      ///< --records N: RecordChoice::fromCount()
    bool deleteData = false; ///< --delete-data
    int pageTimeoutSeconds = 60;
    int elementWaitMs = 5000; ///< --element-wait SECONDS; 0: no waiting for late elements
    bool show = false;
    int pages = 1; ///< --pages K: pages of one browser profile that take the records
    /// --trust-certificate SHA256, as often as given: the SHA-256 fingerprints accepted for this run.
    QList<QByteArray> trustedCertificates;
    bool noJournal = false; ///< --no-journal
    QString journalFile;    ///< --journal FILE; empty for the day files in the per-user data folder
    /// --report's --journal FILE or FOLDER, as often as given: the journals of one job's tasks, say.
    QStringList journals;
    QDate reportDay; ///< --report [DAY]: the day whose journal to show
    ShardTask shard; ///< --shard I/N, or as the scheduler's environment says for --shard auto

    /// Reads the arguments after the program name; `--shard auto` reads the environment.
    static RunCommandLine parse(const QStringList& arguments);
    /// The variable that tells a task of a Kubernetes Indexed Job how many tasks there are, which the
    /// engine does not pass itself.
    static constexpr char ShardCountVariable[] = "QUILLAN_SHARD_COUNT";
    /// Sets over what the settings say of runs what the command line says: the page and element waits
    /// and the pages always (the options have defaults of their own), its certificates beside those of
    /// the setting, and a journal file of its own, which is kept whatever the setting says, or none.
    void applyTo(RunSettings& settings) const;
    /// The run that the command line asks for.
    RunRequest request() const;
    /// The usage text, naming where this program reads "replace.txt" and writes "error.txt".
    static QString usage(const RunEnvironment& environment);
};
