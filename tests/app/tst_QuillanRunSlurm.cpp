// quillan-run as the tasks of a Slurm array job, on a one-node cluster that the test starts in a folder
// of its own (its own MUNGE key and socket, free ports) and stops by the daemons' process ids: one
// command sends every record once, and a task requeued while it runs loses none.
//
// Where the daemons are not installed or cannot start (no root, a sandbox), the test skips with one line.

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

constexpr int kRecords = 400;
constexpr int kTasks = 4;

QString findProgram(const QString& name)
{
    // The daemons are in sbin, which a plain user's PATH often lacks.
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty()
               ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
               : found;
}

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

} // namespace

class TestQuillanRunSlurm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void arrayJobSendsEveryRecordOnceThroughARequeue();

private:
    /// Starts a daemon in the foreground as a child that the system ends when this test ends, however
    /// it ends, so that no daemon outlives a crash or a timeout of the test.
    bool startDaemon(const QString& name, const QStringList& arguments);
    /// Runs a Slurm command to its end; its stdout, or a null array when it failed.
    QByteArray slurm(const QString& name, const QStringList& arguments, QString* why = nullptr);
    /// The state of every task of the job, by its array index ("RUNNING", "PENDING"...); empty once
    /// the controller has none left to run.
    QHash<int, QString> pendingTasks(const QString& job);
    /// The last line of a daemon's log, for a skip to say why.
    QString logTail(const QString& name) const;

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> m_daemons;
    QString m_job;
    TestHttpServer m_server;
    QuillanRunProgram m_program;
};

bool TestQuillanRunSlurm::startDaemon(const QString& name, const QStringList& arguments)
{
    auto daemon = std::make_unique<QProcess>();
    daemon->setProcessEnvironment(m_environment);
    daemon->setProcessChannelMode(QProcess::MergedChannels);
    daemon->setStandardOutputFile(m_dir.filePath(QStringLiteral("log/%1.out").arg(name)));
    daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon->start(findProgram(name), arguments);
    const bool started = daemon->waitForStarted(10000);
    m_daemons.push_back(std::move(daemon));
    return started;
}

QByteArray TestQuillanRunSlurm::slurm(const QString& name, const QStringList& arguments, QString* why)
{
    QProcess command;
    command.setProcessEnvironment(m_environment);
    command.start(findProgram(name), arguments);
    if (!command.waitForFinished(30000) || command.exitStatus() != QProcess::NormalExit ||
        command.exitCode() != 0) {
        if (why)
            *why = QString::fromLocal8Bit(command.readAllStandardError()).trimmed();
        command.kill();
        command.waitForFinished(1000);
        return {};
    }
    const QByteArray out = command.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

QHash<int, QString> TestQuillanRunSlurm::pendingTasks(const QString& job)
{
    QHash<int, QString> tasks;
    // %K: the array index, %T: the state; tasks not yet split off the array show as a range "1-3".
    const QByteArray out =
        slurm(QStringLiteral("squeue"), {QStringLiteral("-h"), QStringLiteral("-r"), QStringLiteral("-j"),
                                         job, QStringLiteral("-o"), QStringLiteral("%K %T")});
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 2)
            tasks.insert(fields.at(0).toInt(), QString::fromLatin1(fields.at(1)));
    }
    return tasks;
}

QString TestQuillanRunSlurm::logTail(const QString& name) const
{
    QFile log(m_dir.filePath(QStringLiteral("log/%1.log").arg(name)));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last());
}

void TestQuillanRunSlurm::initTestCase()
{
    for (const char* name : {"munged", "slurmctld", "slurmd", "sbatch", "squeue", "scontrol", "scancel"}) {
        if (findProgram(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("no one-node Slurm cluster here: %1 is not installed "
                                            "(scripts/install-deps.sh --tests installs slurm-wlm and munge)")
                                 .arg(QLatin1String(name))));
    }
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.listen());
    QVERIFY(m_program.install());

    // MUNGE wants its socket's folders open to all and its key closed to all but its owner.
    const QDir dir(m_dir.path());
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
    for (const char* folder : {"munge", "socket", "state", "spool", "log", "shared"})
        QVERIFY(dir.mkpath(QLatin1String(folder)));
    QFile::setPermissions(dir.filePath(QStringLiteral("munge")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile key(dir.filePath(QStringLiteral("munge/munge.key")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    QFile random(QStringLiteral("/dev/urandom"));
    QVERIFY(random.open(QIODevice::ReadOnly));
    key.write(random.read(1024));
    key.close();
    key.setPermissions(QFile::ReadOwner);

    const QString socket = dir.filePath(QStringLiteral("socket/munge.socket"));
    const quint16 controllerPort = freePort();
    const quint16 nodePort = freePort();
    QVERIFY(controllerPort != 0 && nodePort != 0 && controllerPort != nodePort);
    // The controller runs only on a host of its own name; the node is named on its command line.
    const QString host = QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0);
    const QString configuration =
        QStringLiteral("ClusterName=quillantest\n"
                       "SlurmctldHost=%1(127.0.0.1)\n"
                       "SlurmctldPort=%2\n"
                       "SlurmdPort=%3\n"
                       "SlurmUser=root\n"
                       "SlurmdUser=root\n"
                       "AuthType=auth/munge\n"
                       "CredType=cred/munge\n"
                       // cred_expire is also how long Slurm holds a requeued task back (120 s by default).
                       "AuthInfo=socket=%4,cred_expire=10\n"
                       "StateSaveLocation=%5/state\n"
                       "SlurmdSpoolDir=%5/spool\n"
                       "SlurmctldPidFile=%5/slurmctld.pid\n"
                       "SlurmdPidFile=%5/slurmd.pid\n"
                       "SlurmctldLogFile=%5/log/slurmctld.log\n"
                       "SlurmdLogFile=%5/log/slurmd.log\n"
                       // No cgroups: the machine's own, a container's, or none.
                       "ProctrackType=proctrack/linuxproc\n"
                       "TaskPlugin=task/none\n"
                       "JobAcctGatherType=jobacct_gather/none\n"
                       "AccountingStorageType=accounting_storage/none\n"
                       "MpiDefault=none\n"
                       "SwitchType=switch/none\n"
                       "SelectType=select/cons_tres\n"
                       "SelectTypeParameters=CR_CPU\n"
                       // Four CPUs whatever the machine has, so that the four tasks run at once.
                       "SlurmdParameters=config_overrides\n"
                       "ReturnToService=2\n"
                       // Ended tasks stay to be asked about.
                       "MinJobAge=900\n"
                       "NodeName=quillan1 NodeAddr=127.0.0.1 CPUs=%6 State=UNKNOWN\n"
                       "PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP\n")
            .arg(host)
            .arg(controllerPort)
            .arg(nodePort)
            .arg(socket, m_dir.path())
            .arg(kTasks);
    const QString conf = writeIn(m_dir.path(), QStringLiteral("slurm.conf"), configuration.toUtf8());
    m_environment.insert(QStringLiteral("SLURM_CONF"), conf);
    // The tasks' journals and settings in the test's folder: sbatch hands its environment to the tasks.
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));

    if (!startDaemon(QStringLiteral("munged"),
                     {QStringLiteral("--foreground"), QStringLiteral("--socket=") + socket,
                      QStringLiteral("--key-file=") + dir.filePath(QStringLiteral("munge/munge.key")),
                      QStringLiteral("--pid-file=") + dir.filePath(QStringLiteral("munge/munged.pid")),
                      QStringLiteral("--seed-file=") + dir.filePath(QStringLiteral("munge/munged.seed")),
                      QStringLiteral("--log-file=") + dir.filePath(QStringLiteral("log/munged.log"))}))
        QSKIP("no one-node Slurm cluster here: munged does not start");
    QDeadlineTimer socketDeadline(10000);
    while (!QFile::exists(socket) && !socketDeadline.hasExpired() &&
           m_daemons.back()->state() == QProcess::Running)
        QTest::qWait(100);
    if (!QFile::exists(socket))
        QSKIP(qPrintable(QStringLiteral("no one-node Slurm cluster here: munged did not start: ") +
                         logTail(QStringLiteral("munged"))));

    if (!startDaemon(QStringLiteral("slurmctld"), {QStringLiteral("-D"), QStringLiteral("-i")}) ||
        !startDaemon(QStringLiteral("slurmd"),
                     {QStringLiteral("-D"), QStringLiteral("-N"), QStringLiteral("quillan1")}))
        QSKIP("no one-node Slurm cluster here: slurmctld or slurmd does not start");
    QString state;
    QDeadlineTimer nodeDeadline(30000);
    while (!nodeDeadline.hasExpired()) {
        state = QString::fromLatin1(
            slurm(QStringLiteral("sinfo"), {QStringLiteral("-h"), QStringLiteral("-o"), QStringLiteral("%T")})
                .trimmed());
        // A daemon that could not go on (not root, a port taken) has said why in its log.
        if (state == QLatin1String("idle") ||
            std::any_of(m_daemons.begin(), m_daemons.end(),
                        [](const auto& daemon) { return daemon->state() == QProcess::NotRunning; }))
            break;
        QTest::qWait(250);
    }
    if (state != QLatin1String("idle"))
        QSKIP(qPrintable(QStringLiteral("no one-node Slurm cluster here: its node is not ready (%1): "
                                        "slurmctld: %2; slurmd: %3")
                             .arg(state.isEmpty() ? QStringLiteral("no answer") : state,
                                  logTail(QStringLiteral("slurmctld")), logTail(QStringLiteral("slurmd")))));
}

void TestQuillanRunSlurm::cleanupTestCase()
{
    // The tasks first, which the node's step daemons run apart from slurmd; then the daemons, by pid.
    if (!m_job.isEmpty()) {
        slurm(QStringLiteral("scancel"), {m_job});
        QDeadlineTimer deadline(30000);
        while (!pendingTasks(m_job).isEmpty() && !deadline.hasExpired())
            QTest::qWait(250);
    }
    for (auto daemon = m_daemons.rbegin(); daemon != m_daemons.rend(); ++daemon) {
        if ((*daemon)->state() == QProcess::NotRunning)
            continue;
        ::kill(pid_t((*daemon)->processId()), SIGTERM);
        if (!(*daemon)->waitForFinished(15000)) {
            (*daemon)->kill();
            (*daemon)->waitForFinished(5000);
        }
    }
}

void TestQuillanRunSlurm::arrayJobSendsEveryRecordOnceThroughARequeue()
{
    const QString shared = m_dir.filePath(QStringLiteral("shared"));
    m_server.setPage(QStringLiteral("/form"), plainFormPage());
    writeFormScript(shared, m_server.url(QStringLiteral("/form")).toString().toUtf8());
    QByteArray records;
    for (int number = 0; number < kRecords; ++number)
        records += QStringLiteral("r%1;\n").arg(number, 3, 10, QLatin1Char('0')).toUtf8();
    const QString dataFile = writeIn(shared, QStringLiteral("data.txt"), records);

    const QString program = QDir(m_program.folder()).filePath(QStringLiteral("quillan-run"));
    const QString command = QStringLiteral("export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1; "
                                           "exec %1 --shard auto --records -1 run.qls")
                                .arg(program);
    QString why;
    // Appended, so that a requeued task's first start stays readable after its second.
    m_job = QString::fromLatin1(
                slurm(QStringLiteral("sbatch"),
                      {QStringLiteral("--parsable"), QStringLiteral("--array=0-%1").arg(kTasks - 1),
                       QStringLiteral("--chdir=") + shared, QStringLiteral("--open-mode=append"),
                       QStringLiteral("--output=") + m_dir.filePath(QStringLiteral("log/task-%a.out")),
                       QStringLiteral("--wrap"), command},
                      &why))
                .trimmed();
    QVERIFY2(!m_job.isEmpty(), qPrintable(QStringLiteral("sbatch failed: ") + why));

    // Requeued while it runs and has sent records of its own: the engine stops it (SIGTERM) and starts it
    // again after its hold.
    const int requeued = 2;
    QDeadlineTimer runningDeadline(240000);
    while (!runningDeadline.hasExpired()) {
        const QHash<int, QString> tasks = pendingTasks(m_job);
        if (tasks.isEmpty() || (tasks.value(requeued) == QLatin1String("RUNNING") &&
                                m_server.countFor("POST", QStringLiteral("/sent")) >= kRecords / 4))
            break;
        QTest::qWait(200);
    }
    QVERIFY2(m_server.countFor("POST", QStringLiteral("/sent")) < kRecords,
             "every record arrived before the requeue: the test shows nothing");
    QVERIFY2(!slurm(QStringLiteral("scontrol"),
                    {QStringLiteral("requeue"), QStringLiteral("%1_%2").arg(m_job).arg(requeued)}, &why)
                  .isNull(),
             qPrintable(QStringLiteral("scontrol requeue failed: ") + why));

    QDeadlineTimer endDeadline(600000);
    while (!pendingTasks(m_job).isEmpty() && !endDeadline.hasExpired())
        QTest::qWait(500);
    const QHash<int, QString> left = pendingTasks(m_job);
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("tasks still not ended: %1").arg(left.size())));

    // Every task ended well, the requeued one after its second start.
    const QByteArray jobs = slurm(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("job"),
                                                               QStringLiteral("-o"), m_job});
    QString outputs;
    for (const QString& name :
         QDir(m_dir.filePath(QStringLiteral("log"))).entryList({QStringLiteral("task-*.out")})) {
        QFile output(m_dir.filePath(QStringLiteral("log/") + name));
        if (!output.open(QIODevice::ReadOnly))
            continue;
        // What a task said beside its progress lines.
        QStringList said;
        for (const QString& line : QString::fromLocal8Bit(output.readAll()).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("Executed: ")) && !line.isEmpty())
                said.append(line);
        }
        outputs += QStringLiteral("\n%1: %2").arg(name, said.join(QLatin1String("\n  ")));
    }
    QVERIFY2(jobs.count("JobState=COMPLETED") == kTasks, qPrintable(QString::fromLocal8Bit(jobs) + outputs));
    QCOMPARE(jobs.count(" ExitCode=0:0"), kTasks);
    QVERIFY(jobs.contains("Restarts=1"));

    // Every record arrived, at most the requeued task's record in flight twice, and none is left.
    QHash<QString, int> arrivals;
    for (const QString& name : namesPosted(m_server, QStringLiteral("/sent")))
        ++arrivals[name];
    QCOMPARE(arrivals.size(), kRecords);
    QVERIFY2(m_server.countFor("POST", QStringLiteral("/sent")) <= kRecords + 1,
             qPrintable(QStringLiteral("%1 sent").arg(m_server.countFor("POST", QStringLiteral("/sent")))));
    QCOMPARE(QFileInfo(dataFile).size(), 0);
    for (const QString& taskFile :
         QDir(shared).entryList({QStringLiteral("data.txt.task-*-of-*")}, QDir::Files)) {
        if (!taskFile.contains(QLatin1String(".quillan-")))
            QVERIFY2(QFileInfo(QDir(shared).filePath(taskFile)).size() == 0, qPrintable(taskFile));
    }
    // Slurm's SIGTERM reaches every process of the task, the engine's page processes too: the record in
    // flight may then have lost its answer and be in the requeued task's error file, as one that may
    // have arrived. Any other record in an error file is a fault.
    const QStringList errorFiles =
        QDir(m_program.folder()).entryList({QStringLiteral("error*.txt")}, QDir::Files);
    const QString requeuedErrors = QStringLiteral("error.task-%1-of-%2.txt").arg(requeued).arg(kTasks);
    QVERIFY2(errorFiles.isEmpty() || errorFiles == QStringList{requeuedErrors},
             qPrintable(errorFiles.join(QLatin1Char(' ')) + outputs));
    int failedRecords = 0;
    if (!errorFiles.isEmpty()) {
        QFile errors(QDir(m_program.folder()).filePath(requeuedErrors));
        QVERIFY(errors.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = errors.readAll().trimmed().split('\n');
        failedRecords = int(lines.size());
        QVERIFY2(failedRecords == 1 &&
                     arrivals.contains(QString::fromUtf8(lines.first()).section(QLatin1Char(';'), 0, 0)),
                 qPrintable(outputs));
    }

    // The requeue reached the task while it ran, which ended its run at its next step.
    QFile requeuedOutput(m_dir.filePath(QStringLiteral("log/task-%1.out").arg(requeued)));
    QVERIFY(requeuedOutput.open(QIODevice::ReadOnly));
    QVERIFY2(requeuedOutput.readAll().contains("signal 15 received"), qPrintable(outputs));

    // The tasks' journals read as one job: each task, and in all every record sent, none waiting.
    m_program.setEnvironment(m_environment);
    const auto report = m_program.run({QStringLiteral("--report"), QDate::currentDate().toString(Qt::ISODate),
                                       QStringLiteral("--journal"),
                                       m_dir.filePath(QStringLiteral("data/Quillan/Quillan/journal"))});
    QCOMPARE(report.exitCode, 0);
    for (int task = 0; task < kTasks; ++task)
        QVERIFY(report.out.contains(
            QStringLiteral("<tr class=task><td>%1/%2</td>").arg(task).arg(kTasks).toUtf8()));
    static const QRegularExpression inAll(QStringLiteral(
        "<tr class=all><th>In all</th><td class=n>\\d+</td><td class=n>(\\d+)</td><td class=n>(\\d+)</td>"
        "<td class=n>(\\d+)</td><td class=n>(\\d+)</td>"));
    const QRegularExpressionMatch all = inAll.match(QString::fromUtf8(report.out));
    QVERIFY(all.hasMatch());
    QVERIFY2(all.captured(1).toInt() + failedRecords >= kRecords &&
                 all.captured(1).toInt() + failedRecords <= kRecords + 1,
             qPrintable(all.captured(0)));
    // Refused, not gone through (the record in the error file), still waiting.
    QCOMPARE(QStringList({all.captured(2), all.captured(3), all.captured(4)}),
             QStringList({QStringLiteral("0"), QString::number(failedRecords), QStringLiteral("0")}));
}

QTEST_GUILESS_MAIN(TestQuillanRunSlurm)
#include "tst_QuillanRunSlurm.moc"
