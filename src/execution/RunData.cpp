#include "execution/RunData.h"

#include "execution/Conversions.h"
#include "execution/DataFile.h"
#include "execution/DataFileLocation.h"
#include "execution/ErrorLog.h"
#include "execution/Replacements.h"
#include "execution/ScriptLine.h"
#include "execution/TextFile.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

// A new sequence for every run, as the classic tools seeded their generator from the clock.
QRandomGenerator seededFromClock()
{
    const auto ticks = quint64(std::chrono::system_clock::now().time_since_epoch().count()) ^
                       quint64(std::chrono::steady_clock::now().time_since_epoch().count());
    const quint32 seed[2] = {quint32(ticks), quint32(ticks >> 32)};
    return QRandomGenerator(seed, seed + 2);
}

} // namespace

RunData::RunData(RunEnvironment environment, QString scriptPath, qint16 delit, qint32 datasets)
    : m_environment(std::move(environment)), m_scriptPath(std::move(scriptPath)), m_delit(delit),
      m_datasets(datasets), m_replacements(std::make_unique<Replacements>()), m_random(seededFromClock())
{
}

RunData::~RunData() = default;

void RunData::LoadReplacements()
{
    *m_replacements = m_environment.programFolder.isEmpty()
                          ? Replacements()
                          : Replacements::fromFile(
                                QDir(m_environment.programFolder).filePath(QStringLiteral("replace.txt")));
}

std::optional<RunData::Passes> RunData::PrepareData(const QStringList& scriptLines, int itemCount)
{
    m_itemCount = itemCount;
    // Without a data-file line the script makes exactly one pass, whatever number of records was asked.
    if (scriptLines.size() < 2 || !ScriptLine::isDataFileLine(scriptLines.at(1)))
        return Passes{1, 2};

    m_usesData = true;
    const ScriptLine::DataFileLine line = ScriptLine::parseDataFileLine(scriptLines.at(1));
    m_separator = line.separator;
    m_dataPath = DataFileLocation::find(line.path, m_scriptPath);
    if (m_dataPath.isEmpty())
        return std::nullopt;

    m_dataFile = std::make_unique<DataFile>(DataFile::read(m_dataPath));
    makeCurrent(0);

    Passes passes;
    passes.passCount = m_datasets > 0
                           ? m_datasets
                           : int(qMin<qsizetype>(m_dataFile->recordCount(), std::numeric_limits<int>::max()));
    passes.firstCommandLine = 3;
    return passes;
}

RunData::Evaluation RunData::EvaluateValue(const QString& line)
{
    Evaluation evaluation;
    // A value that cannot be computed (no "=", a column the record lacks) is empty.
    QString value = ScriptLine::valueText(line).value_or(QString());
    if (value.startsWith(QLatin1Char('{'))) {
        value.remove(QLatin1Char('{'));
        value.remove(QLatin1Char('}'));
        value = value.contains(QLatin1String("randomnum")) ? randomValue(value) : columnValue(value);
        if (m_usesData && !currentRecordIsWellFormed()) {
            refuseCurrentRecord();
            evaluation.refused = true;
            return evaluation;
        }
    }
    value.remove(QLatin1Char('"'));
    if (!m_replacements->isEmpty()) {
        if (const auto replacement = m_replacements->find(value))
            value = *replacement;
    }
    evaluation.value = value;
    return evaluation;
}

void RunData::AdvanceRecord()
{
    // A single record serves every pass.
    if (!m_dataFile || m_dataFile->recordCount() < 2)
        return;
    makeCurrent(m_recordIndex + 1);
}

void RunData::FinishData()
{
    if (!m_usesData || !m_dataFile)
        return;
    // Failures are skipped: the rewrite leaves the old file whole when it cannot finish.
    if (m_datasets > 0)
        m_dataFile->rewriteFrom(m_datasets);
    else if (m_datasets < 0)
        m_dataFile->rewriteFrom(m_dataFile->recordCount());
    if (m_delit == -1)
        QFile::remove(m_dataPath);
}

bool RunData::currentRecordIsWellFormed() const
{
    return ScriptLine::recordFields(m_currentRecord, m_separator).size() == qsizetype(m_itemCount) + 1;
}

void RunData::refuseCurrentRecord()
{
    // The record's bytes as read, so the log shows it as the program that wrote it made it.
    ErrorLog::append(m_environment, m_dataFile ? m_dataFile->recordBytes(m_recordIndex) : QByteArrayView());
}

void RunData::makeCurrent(qsizetype index)
{
    m_recordIndex = index;
    m_currentRecord = m_dataFile ? m_dataFile->record(index) : QString();
}

QString RunData::randomValue(const QString& function)
{
    // The maximum stands after the first "->", up to a second one.
    const QStringList pieces = function.split(QLatin1String("->"));
    const std::optional<int> maximum = pieces.size() > 1 ? toWholeNumber(pieces.at(1)) : std::nullopt;
    if (!maximum)
        return QStringLiteral("0");
    const double drawn = std::floor(m_random.generateDouble() * double(*maximum));
    return QString::number(qint64(drawn));
}

QString RunData::columnValue(const QString& function) const
{
    const std::optional<int> column = toWholeNumber(function);
    if (!column)
        return {};
    const QStringList fields = ScriptLine::recordFields(m_currentRecord, m_separator);
    return *column >= 0 && *column < fields.size() ? fields.at(*column) : QString();
}
