/*
 * Turns the arguments of quillan-run into one checked value, and from it fills the run's settings
 * and its request. Parsing goes in two stages: a loop reads the options one by one and returns at
 * the first bad value, then rules over the finished result refuse combinations that contradict
 * each other. A failure travels as a value with the action Invalid and a message, so a caller has
 * to look at the action before it uses anything else. The task of a split job comes from the
 * option's text or from the job system's environment, and both ways meet in the same range check.
 * The help text is built here too, with the folders of the environment put in.
 */
#include "RunCommandLine.h"

#include "core/Conversions.h"
#include "core/SettingKeys.h"
#include "execution/journal/RunJournal.h"
#include "execution/page/CertificateTrust.h"
#include "execution/page/ElementWait.h"

#include <QRegularExpression>

#include <optional>

namespace {

// The pattern fixes the exact shape of four, two and two digits, and the date conversion then
// refuses days the calendar does not have: 2024-02-30 matches the pattern but is no day. Both are
// needed, since the parser uses this to tell a day from a script's name.
bool isDay(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return pattern.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).isValid();
}

// The range comes from the setting's own definition, so option and setting accept the same
// numbers. The help text spells its range out in figures and has to be changed by hand along with
// it.
constexpr int MinPages = int(SettingKeys::Pages.minimum);
constexpr int MaxPages = int(SettingKeys::Pages.maximum);

// A whole number of 0 or more, from a command line or the environment.
std::optional<int> count(const QString& text)
{
    // toInt reports letters, an empty text and a number too large for int alike through ok, so all
    // of these end as no value rather than as 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

// Reads "I/N", such as "2/4" for index 2 of 4 tasks. Only the form is judged here: "4/4" passes,
// and the caller's range check refuses it.
std::optional<ShardTask> shardFromText(const QString& text)
{
    // Empty parts are kept by the split, so "/4" gives two parts of which the first fails as a
    // number, and "1/2/3" gives three and is refused by the size.
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return std::nullopt;
    const auto index = count(parts.at(0));
    const auto tasks = count(parts.at(1));
    if (!index || !tasks)
        return std::nullopt;
    return ShardTask{*index, *tasks};
}

// An unset variable and one of blanks alone both come back as empty text, which the callers treat
// as not set.
QString variable(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

// The task from the environment of a Slurm array job or a Kubernetes Indexed Job; `error` says why not.
std::optional<ShardTask> shardFromEnvironment(QString* error)
{
    // Slurm is asked first, and once its task id is set the answer is final: values that do not
    // fit end in an error and never fall through to the Kubernetes variables.
    if (!variable("SLURM_ARRAY_TASK_ID").isEmpty()) {
        // An array need not start at 0, and may step: "--array=1-7:2" has the tasks 1, 3, 5 and 7.
        const auto id = count(variable("SLURM_ARRAY_TASK_ID"));
        // The number of tasks has no default, unlike the minimum and the step below: without it
        // the share of this task cannot be worked out, so a missing one is an error.
        const auto tasks = count(variable("SLURM_ARRAY_TASK_COUNT"));
        // An unset minimum counts as 0 and an unset step as 1, which makes the task id itself the
        // index. A variable that is set but is no number still fails.
        const auto minimum = variable("SLURM_ARRAY_TASK_MIN").isEmpty()
                                 ? std::optional<int>(0)
                                 : count(variable("SLURM_ARRAY_TASK_MIN"));
        const auto step = variable("SLURM_ARRAY_TASK_STEP").isEmpty()
                              ? std::optional<int>(1)
                              : count(variable("SLURM_ARRAY_TASK_STEP"));
        // The order of the tests matters: each value is known to be there before it is read, and
        // the step is known to be at least 1 before it divides. An id that does not lie a whole
        // number of steps above the minimum is refused, because its index would be rounded down
        // onto that of another task.
        if (!id || !tasks || !minimum || !step || *step < 1 || *id < *minimum ||
            (*id - *minimum) % *step != 0) {
            *error = QStringLiteral("--shard auto cannot tell the task from SLURM_ARRAY_TASK_ID '%1', "
                                    "SLURM_ARRAY_TASK_MIN '%2', SLURM_ARRAY_TASK_STEP '%3' and "
                                    "SLURM_ARRAY_TASK_COUNT '%4'; an array of evenly spaced tasks "
                                    "(--array=0-3) is needed, or --shard I/N")
                         .arg(variable("SLURM_ARRAY_TASK_ID"), variable("SLURM_ARRAY_TASK_MIN"),
                              variable("SLURM_ARRAY_TASK_STEP"), variable("SLURM_ARRAY_TASK_COUNT"));
            return std::nullopt;
        }
        // Maps the id to a gapless index from 0. For "--array=1-7:2" the minimum is 1, the step 2
        // and the count 4, so id 5 becomes (5 - 1) / 2 = 2, and the ids 1, 3, 5 and 7 become 0, 1,
        // 2 and 3.
        return ShardTask{(*id - *minimum) / *step, *tasks};
    }
    // Kubernetes counts the completion index from 0 already, so it is used as it is.
    if (!variable("JOB_COMPLETION_INDEX").isEmpty()) {
        const auto index = count(variable("JOB_COMPLETION_INDEX"));
        // An Indexed Job gives its pods their index but not the number of completions, so that
        // number has to be set by the user in a variable of its own.
        const auto tasks = count(variable(RunCommandLine::ShardCountVariable));
        if (!index || !tasks) {
            *error =
                QStringLiteral("--shard auto needs the number of tasks in %1 beside JOB_COMPLETION_INDEX "
                               "'%2' (set it to the Job's completions), not '%3'")
                    .arg(QLatin1String(RunCommandLine::ShardCountVariable), variable("JOB_COMPLETION_INDEX"),
                         variable(RunCommandLine::ShardCountVariable));
            // Each return without a task in this function sets the error first; the parser relies
            // on that to tell these failures from a badly written I/N.
            return std::nullopt;
        }
        return ShardTask{*index, *tasks};
    }
    *error = QStringLiteral("--shard auto found no task of a job: neither SLURM_ARRAY_TASK_ID (a Slurm array "
                            "job) nor JOB_COMPLETION_INDEX (a Kubernetes Indexed Job) is set; give --shard "
                            "I/N");
    return std::nullopt;
}

// Starts from a fresh object, so that the values read before the error do not reach the caller
// half filled in.
RunCommandLine invalid(const QString& error)
{
    RunCommandLine commandLine;
    commandLine.action = RunCommandLine::Action::Invalid;
    commandLine.error = error;
    return commandLine;
}

} // namespace

// Expects the arguments without the program's name. The first problem met in reading order is the
// one reported; the rules on combinations come after the loop, so the order in which options are
// given does not matter to them.
RunCommandLine RunCommandLine::parse(const QStringList& arguments)
{
    RunCommandLine commandLine;
    commandLine.action = Action::Run;
    QStringList positional;
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        // Only two dashes make an option. A text such as "-x" or "-" counts as a script path, and
        // after a bare "--" everything does, so that a script whose name begins with two dashes
        // can still be given.
        if (optionsEnded || !argument.startsWith(QLatin1String("--")) || argument == QLatin1String("-")) {
            positional.append(argument);
            continue;
        }
        // This must come before the options are compared, or the separator itself would be
        // reported as unknown.
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }

        QString inlineValue;
        bool hasInlineValue = false;
        // Splits "--records=5" into the name "--records" and the value "5". Only the first equals
        // sign divides, so "--journal=a=b" names the file "a=b".
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0) {
            inlineValue = argument.mid(equals + 1);
            argument.truncate(equals);
            // Kept apart from the value because "--journal=" has an inline value that is empty:
            // the next argument must not be taken in its place.
            hasInlineValue = true;
        }
        // Gives the option's value, from behind the equals sign or else from the next argument,
        // and false when there is neither. It captures the loop's index by reference and moves it
        // on, so that an argument taken as a value is not read again as an option or a script.
        const auto takeValue = [&](QString* value) {
            if (hasInlineValue) {
                *value = inlineValue;
                return true;
            }
            // The next argument is taken whatever it looks like. That lets "--records -1" work,
            // and it also means that "--records --show" takes "--show" as the number and is
            // refused for it.
            if (i + 1 >= arguments.size())
                return false;
            *value = arguments.at(++i);
            return true;
        };
        // Options that are plain switches test this in their condition, so "--show=1" matches no
        // branch and ends as an unknown option instead of having its value dropped.
        const auto noValue = [&]() { return !hasInlineValue; };

        // Help returns at once: the arguments after it are not read and the rules on combinations
        // are not applied. An error in an earlier argument still comes first.
        if (argument == QLatin1String("--help")) {
            commandLine.action = Action::Help;
            return commandLine;
        }
        // Report and check both set the one action, so the later of the two on the command line
        // decides.
        if (argument == QLatin1String("--report")) {
            commandLine.action = Action::Report;
            QString day = inlineValue;
            // The day is optional: the next argument is it only when it reads as one.
            if (!hasInlineValue && i + 1 < arguments.size() && isDay(arguments.at(i + 1)))
                day = arguments.at(++i);
            // Only a value behind an equals sign can fail here, since a following argument was
            // taken only if it is a day. "--report 2024-02-30" therefore leaves the text as a
            // script path, and the rule further down refuses it.
            if (!day.isEmpty() && !isDay(day))
                return invalid(QStringLiteral("--report needs a day as YYYY-MM-DD, not '%1'").arg(day));
            // No day, or an empty one as in "--report=", means today by the local clock.
            commandLine.reportDay =
                day.isEmpty() ? QDate::currentDate() : QDate::fromString(day, Qt::ISODate);
        } else if (argument == QLatin1String("--journal")) {
            if (!takeValue(&commandLine.journalFile) || commandLine.journalFile.isEmpty())
                return invalid(QStringLiteral("--journal needs a file"));
            // Both members are filled: the single one holds the last file given, for a run, and
            // the list holds them all, for a report.
            commandLine.journals.append(commandLine.journalFile);
        } else if (argument == QLatin1String("--no-journal") && noValue()) {
            commandLine.noJournal = true;
        } else if (argument == QLatin1String("--records")) {
            QString value;
            if (!takeValue(&value))
                return invalid(QStringLiteral("--records needs a number"));
            bool ok = false;
            // Negative numbers are let through on purpose of the option: the sign chooses what
            // becomes of the data file, and a split run requires -1.
            commandLine.records = value.toInt(&ok);
            if (!ok)
                return invalid(QStringLiteral("--records needs a whole number, not '%1'").arg(value));
        } else if (argument == QLatin1String("--page-timeout")) {
            QString value;
            if (!takeValue(&value))
                return invalid(QStringLiteral("--page-timeout needs a number of seconds"));
            bool ok = false;
            commandLine.pageTimeoutSeconds = value.toInt(&ok);
            // Zero is refused as well, so there is no way to ask for an unlimited wait through
            // this option.
            if (!ok || commandLine.pageTimeoutSeconds <= 0)
                return invalid(
                    QStringLiteral("--page-timeout needs a positive whole number of seconds, not '%1'")
                        .arg(value));
        } else if (argument == QLatin1String("--pages")) {
            QString value;
            if (!takeValue(&value))
                return invalid(QStringLiteral("--pages needs a number of pages"));
            bool ok = false;
            commandLine.pages = value.toInt(&ok);
            // The user's text is put into the message last, so that a "%1" or "%2" typed in it is
            // not replaced by the limits.
            if (!ok || commandLine.pages < MinPages || commandLine.pages > MaxPages)
                return invalid(QStringLiteral("--pages needs a whole number from %1 to %2, not '%3'")
                                   .arg(MinPages)
                                   .arg(MaxPages)
                                   .arg(value));
        } else if (argument == QLatin1String("--element-wait")) {
            QString value;
            if (!takeValue(&value))
                return invalid(QStringLiteral("--element-wait needs a number of seconds"));
            const auto limit = ElementWait::limitFromText(value);
            // This asks whether there is a value at all, not whether it is zero: 0 is a valid
            // answer and means no waiting.
            if (!limit)
                return invalid(QStringLiteral("--element-wait needs a number of seconds, 0 or more, not '%1'")
                                   .arg(value));
            commandLine.elementWaitMs = *limit;
        } else if (argument == QLatin1String("--trust-certificate")) {
            QString value;
            if (!takeValue(&value))
                return invalid(QStringLiteral("--trust-certificate needs a SHA-256 fingerprint"));
            const auto fingerprint = CertificateTrust::fingerprintFromText(value);
            if (!fingerprint)
                return invalid(
                    QStringLiteral("--trust-certificate needs a SHA-256 fingerprint (64 hexadecimal "
                                   "digits, colons between the pairs or not), not '%1'")
                        .arg(value));
            // Repeating the option adds a fingerprint, whereas repeating one with a single number
            // replaces the earlier value.
            commandLine.trustedCertificates.append(*fingerprint);
        } else if (argument == QLatin1String("--shard")) {
            QString value;
            if (!takeValue(&value))
                return invalid(QStringLiteral("--shard needs I/N (task I of N, counted from 0) or auto"));
            QString why;
            const std::optional<ShardTask> task =
                value == QLatin1String("auto") ? shardFromEnvironment(&why) : shardFromText(value);
            // An empty reason can only come from the I/N form, which gives none of its own, and
            // then the general message is used. The environment's messages name the variables and
            // are passed on unchanged.
            if (!task)
                return invalid(why.isEmpty()
                                   ? QStringLiteral("--shard needs I/N (task I of N, counted from 0) "
                                                    "or auto, not '%1'")
                                         .arg(value)
                                   : why);
            // Applies to both sources of the task. Neither number can be negative by now, so the
            // upper bound is enough: of 4 tasks, 3 is the last index, 4 is refused, and "0/0"
            // fails for its count.
            if (task->count < 1 || task->index >= task->count)
                return invalid(QStringLiteral("--shard needs a task I from 0 to N - 1 of N tasks (N at least "
                                              "1), not %1")
                                   .arg(task->label()));
            commandLine.shard = *task;
        } else if (argument == QLatin1String("--delete-data") && noValue()) {
            commandLine.deleteData = true;
        } else if (argument == QLatin1String("--show") && noValue()) {
            commandLine.show = true;
        } else if (argument == QLatin1String("--check") && noValue()) {
            commandLine.action = Action::Check;
        } else {
            // Shows the argument as it was typed, since the local copy has lost its value. The
            // index still points at it, because values are taken only inside a branch that
            // matched.
            return invalid(QStringLiteral("unknown option '%1'").arg(arguments.at(i)));
        }
    }

    // A check consumes nothing, so what a run would do to the data file has no place in it.
    if (commandLine.action == Action::Check && (commandLine.records != 0 || commandLine.deleteData))
        return invalid(QStringLiteral("--check sends nothing and consumes no record: --records and "
                                      "--delete-data do not go with it"));
    // The action is tested first, so that a split check or report gets the message that fits it
    // and not the one about --records.
    if (commandLine.shard.isSet()) {
        if (commandLine.action != Action::Run)
            return invalid(QStringLiteral("--shard splits the records of a run: --check and --report do not "
                                          "go with it"));
        // Each task must send its whole share and take it out of the data file, or a record could go
        // to no task, or to two.
        if (commandLine.records != -1 || commandLine.deleteData)
            return invalid(QStringLiteral("--shard needs --records -1 (each task sends its records and takes "
                                          "them out of the data file) and no --delete-data (the data file "
                                          "stays for the tasks that start later)"));
    }
    // A report leaves before the rules below, which hold for a run and a check: it may read
    // several journals and needs no script.
    if (commandLine.action == Action::Report) {
        if (!positional.isEmpty())
            return invalid(QStringLiteral("--report takes no script"));
        return commandLine;
    }
    // Without this, the single journal member would quietly hold just the last of the files named.
    if (commandLine.journals.size() > 1)
        return invalid(QStringLiteral("a run keeps one journal: --journal more than once goes with --report "
                                      "alone"));
    // Refused here so that applying the options never has to choose between the two.
    if (commandLine.noJournal && !commandLine.journalFile.isEmpty())
        return invalid(QStringLiteral("--journal and --no-journal contradict each other"));
    if (positional.isEmpty())
        return invalid(QStringLiteral("no script given"));
    // More than one is often a script path with blanks that was not quoted, which would arrive as
    // several arguments.
    if (positional.size() > 1)
        return invalid(QStringLiteral("one script at a time, not %1").arg(positional.size()));
    commandLine.scriptPath = positional.first();
    return commandLine;
}

// Lays the command line over settings that are already loaded. The waits and the number of pages
// are written in any case, so the values held here replace the loaded ones even if the option was
// not given.
void RunCommandLine::applyTo(RunSettings& settings) const
{
    settings.pageTimeoutSeconds = pageTimeoutSeconds;
    settings.elementWaitMs = elementWaitMs;
    settings.pages = pages;
    // Added to the list and not put in its place, so the fingerprints accepted through the
    // settings stay accepted for this run.
    settings.trustedCertificates += trustedCertificates;
    // Naming a file also switches the journal on, against a setting that has it off. With neither
    // journal option given, both settings stay as they were loaded.
    if (!journalFile.isEmpty()) {
        settings.keepsJournal = true;
        settings.journalFile = journalFile;
    }
    if (noJournal)
        settings.keepsJournal = false;
}

// Hands on what concerns the script and its data file. The waits, pages, fingerprints and journal
// go through applyTo instead, so a caller needs both for the options to take full effect.
RunRequest RunCommandLine::request() const
{
    return RunRequest{scriptPath, RecordChoice::fromCount(records), deleteData, RunStart::QuillanRun};
}

// The five texts are put in by one call of arg, which replaces all places at once, so a folder
// whose name contains "%2" is not replaced a second time. They count in the order of that call: %1
// program folder, %2 data folder, %3 configuration folder, %4 journal folder, %5 the variable with
// the number of tasks. A percent sign before a digit in new text would be taken as a place as
// well.
QString RunCommandLine::usage(const RunEnvironment& environment)
{
    return QStringLiteral(
               "Usage: quillan-run [--records N] [--delete-data] [--pages K] [--page-timeout SECONDS]\n"
               "                   [--element-wait SECONDS] [--trust-certificate SHA256]... [--show]\n"
               "                   [--journal FILE | --no-journal] [--shard I/N | auto] SCRIPT\n"
               "       quillan-run --check [--page-timeout SECONDS] [--element-wait SECONDS] [--show] "
               "SCRIPT\n"
               "       quillan-run --report [DAY] [--journal FILE|FOLDER]...\n"
               "\n"
               "Runs a Quillan script (.qls) once per record of its data file, in a browser without a "
               "window.\n"
               "\n"
               "  --check                 send nothing and change no file: open the start page and walk "
               "the\n"
               "                          first pass with the first record up to its first submit line, "
               "and\n"
               "                          print each form, field, list option or link that is not on the "
               "page,\n"
               "                          each record of the data file that would be refused, and a "
               "summary.\n"
               "                          A check cannot see the pages behind the first submit line. Exit "
               "status:\n"
               "                          0 nothing found, 1 findings, 2 could not start\n"
               "  --records N             0 (default): one pass per data record; above 0: N passes, and the\n"
               "                          records used are removed from the data file; below 0: one pass "
               "per\n"
               "                          record, and the data file is emptied afterwards\n"
               "  --delete-data           delete the data file after the run (records not sent stay)\n"
               "  --pages K               send up to K records at once, each from a page of its own\n"
               "                          (1 to 16, default 1); the records still go in data-file order,\n"
               "                          and a run without a data file, or of one pass, uses one page.\n"
               "                          The pages share one browser profile and so its cookies: a login\n"
               "                          on one page holds for all, and a script that logs in and out on\n"
               "                          every pass logs the other pages out in the middle of theirs;\n"
               "                          keep K at 1 for such a script. Pick about one page more than\n"
               "                          the machine has cores (a page waiting for its server takes no\n"
               "                          core); above that, more pages cost memory and gain little. The\n"
               "                          setting \"pages\" in section \"save\" gives quillan-service's\n"
               "                          runs their K\n"
               "  --page-timeout SECONDS  longest wait for a page (default 60); a pass whose page does not "
               "come\n"
               "                          by then did not go through; a page that the last lines open gets\n"
               "                          as long before the run ends\n"
               "  --element-wait SECONDS  longest wait for a form, field or link that the page builds late\n"
               "                          (default 5, 0: none); a page that has not changed for half a\n"
               "                          second is done, and a step whose element is missing then is "
               "skipped\n"
               "  --trust-certificate SHA256\n"
               "                          accept, for this run, the certificate with this SHA-256\n"
               "                          fingerprint although the system does not trust it (a site signed\n"
               "                          by its own authority); may be given more than once. Without it\n"
               "                          such a site is refused and nothing is sent to it. Read a site's\n"
               "                          fingerprint with\n"
               "                            openssl s_client -connect HOST:443 </dev/null 2>/dev/null |\n"
               "                            openssl x509 -noout -fingerprint -sha256\n"
               "                          and compare it with the one its administrator gives you.\n"
               "                          The setting \"trustcertificate\" in section \"save\" accepts\n"
               "                          fingerprints always (several between blanks or commas).\n"
               "  --shard I/N | auto      run as task I of N (from 0) of a job over one data file, with\n"
               "                          --records -1: the tasks share its records out among themselves\n"
               "                          through \"<data file>.task-I-of-N\" files beside it, and each\n"
               "                          writes \"error.task-I-of-N.txt\" and a journal of its own. auto\n"
               "                          reads the task from a Slurm array job (SLURM_ARRAY_TASK_ID) or a\n"
               "                          Kubernetes Indexed Job (JOB_COMPLETION_INDEX, the number of\n"
               "                          tasks in %5)\n"
               "  --show                  run in a visible browser window\n"
               "  --journal FILE          keep the run's journal in FILE, and the pictures of failed pages\n"
               "                          beside it (default: one file a day in %4)\n"
               "  --no-journal            keep no journal and no pictures (the setting \"journal\" in the\n"
               "                          section \"save\" set to 0 does the same for every run)\n"
               "  --report [DAY]          print the journal of DAY (YYYY-MM-DD, default today) as one HTML\n"
               "                          page on stdout: the runs, every failed record under its run with\n"
               "                          its reason and the picture of its page, newest first, and the\n"
               "                          records safe to send again and those that may have arrived; it\n"
               "                          runs no script and fetches nothing when opened. With --journal,\n"
               "                          the journal in FILE, or DAY's day files in FOLDER; given more\n"
               "                          than once (the journals of a job's tasks), the runs of them all,\n"
               "                          and each job of several tasks per task and in all, with the\n"
               "                          records still waiting in its files\n"
               "  --help                  show this text\n"
               "\n"
               "Progress (\"Executed: p / n\") and the final error count (\"Error: n\") go to stdout, one "
               "line each;\n"
               "messages go to stderr, one line per record that was refused or did not go through, and one\n"
               "per dialog of the page, which the run answers itself: alert closed, confirm OK, prompt its\n"
               "default text, a page with unsaved changes left. The page's console stays off stderr\n"
               "(QT_LOGGING_RULES=\"quillan.page.console=true\" shows it).\n"
               "Every record of the data file went through, or is still in it, or is in \"error.txt\"; a run "
               "that\n"
               "consumes it keeps \"<data file>.quillan-progress\" beside it, so that the next run can "
               "finish it\n"
               "after a crash. SIGTERM, SIGINT and SIGHUP end the run at its next step, the records sent "
               "removed.\n"
               "A relative data-file path is looked up in the current folder first, then beside the script.\n"
               "Exit status, the first that applies:\n"
               "  3      the data file or \"error.txt\" could not be written, or another program replaced "
               "the data\n"
               "         file (the records concerned stay in it)\n"
               "  128+N  stopped by signal N\n"
               "  2      ended early: script missing, first line no address, start page not loaded, data "
               "file\n"
               "         missing or being consumed by another run (which holds \"<data "
               "file>.quillan-lock\"),\n"
               "         or 3 records in a row did not go through (the records not tried stay)\n"
               "  1      a record was refused or did not go through (it is in \"error.txt\")\n"
               "  0      every record went through\n"
               "  64     a bad command line\n"
               "\n"
               "\"replace.txt\" is read from %1; when that folder cannot be written, also from %3,\n"
               "whose lines count first.\n"
               "Records refused or not gone through are appended to \"error.txt\" in %1,\n"
               "or in %2 when that folder cannot be written.\n"
               "The journal has one line of JSON per pass and one per run; it holds the records as the\n"
               "data file does. It tells for each failed record whether its form left the browser (sent,\n"
               "the answer failed: sending it again may send it twice) or never did.\n")
        .arg(environment.programFolder, environment.userDataFolder, environment.userConfigFolder,
             RunJournal::dayFolder(environment.userDataFolder), QLatin1String(ShardCountVariable));
}
