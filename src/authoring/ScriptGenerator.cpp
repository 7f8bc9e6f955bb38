#include "authoring/ScriptGenerator.h"

#include "authoring/ListBox.h"
#include "authoring/PageInspection.h"
#include "authoring/ScriptFiles.h"
#include "core/BoundedText.h"
#include "execution/page/ActAndWait.h"
#include "execution/page/Browser.h"
#include "execution/page/FormKey.h"
#include "execution/page/PageAction.h"
#include "execution/run/BrowserSession.h"
#include "execution/script/ScriptLine.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <vector>

ScriptGenerator::ScriptGenerator(BrowserSession& session, PageInspection& inspection)
    : m_session(session), m_inspection(inspection)
{
}

using ScriptLine::FieldType;

std::optional<int> ScriptGenerator::formsBeforeSubmit(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // The walk sends forms until it has sent this many: a count it can never reach (a fraction, a
    // negative number) would let it send for ever.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int count = trimmed.toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

ScriptGenerator::Outcome ScriptGenerator::AutoGenerateScript(int formsBeforeSubmit, const QString& separator,
                                                             const AskForFile& askForDataFile)
{
    m_writeError.clear();
    if (formsBeforeSubmit < 0)
        return Outcome::NotANumber;
    if (!m_session.beginWalk())
        return Outcome::Busy;
    const QString address = m_session.browser().locationUrl();
    Walk result;
    {
        const auto release = qScopeGuard([this] { m_session.endWalk(); });
        if (!walk(formsBeforeSubmit, separator, result))
            return Outcome::Stopped;
    }

    // The page is free again while the user chooses the file.
    const QString dataPath = askForDataFile();
    if (dataPath.isEmpty())
        return Outcome::Cancelled;
    // The script names the data file without a folder: the runner looks for it beside the script.
    const auto dataFileLine = ScriptLine::dataFileLine(QFileInfo(dataPath).fileName(), separator);
    if (!dataFileLine)
        return Outcome::NotWritten;
    QStringList script{address, *dataFileLine};
    script += result.lines;
    script += QStringList{QString(), QString()};
    QStringList failures;
    QString why;
    if (!ScriptFiles::writeLines(dataPath, {result.record}, &why))
        failures.append(
            QStringLiteral("The data file cannot be written: %1: %2").arg(boundedText(dataPath), why));
    const QString scriptPath = dataPath + QStringLiteral(".qls");
    if (!ScriptFiles::writeLines(scriptPath, script, &why))
        failures.append(
            QStringLiteral("The script cannot be written: %1: %2").arg(boundedText(scriptPath), why));
    m_writeError = failures.join(QLatin1Char('\n'));
    return failures.isEmpty() ? Outcome::Written : Outcome::NotWritten;
}

bool ScriptGenerator::walk(int formsBeforeSubmit, const QString& separator, Walk& result)
{
    ListBox& fields = m_inspection.fields();
    int pagesSent = 0;
    bool sent = true;
    while (sent) {
        sent = false;
        // The entries present when the pass starts; the list is refilled only by a new page.
        const QStringList entries = fields.entries();
        for (int row = 0; row < entries.size() && !sent; ++row) {
            if (m_session.walkStopRequested())
                return false;
            fields.select(row);
            const QString& entry = entries.at(row);
            // The fields list gives every entry its form, type and name.
            const ScriptLine::FieldLine pieces =
                ScriptLine::splitFieldLine(entry).value_or(ScriptLine::FieldLine{});
            if (pieces.kind == FieldType::Hidden)
                continue;
            if (pieces.kind == FieldType::SelectOne) {
                record(result, entry, middleOption(pieces.formKey, pieces.element), separator);
            } else if (pieces.kind == FieldType::Submit) {
                result.lines.append(entry);
                if (pagesSent == formsBeforeSubmit)
                    continue;
                // As a run sends it. A new page is listed by its completion before the wait returns; a
                // page that sent the form by its own request and stays is listed again here.
                const FormSending::Sending sending =
                    m_session.sendForm(FormKey::fromText(pieces.formKey), pieces.element);
                if (sending.end == FormSending::End::Cancelled)
                    return false;
                if (sending.end == FormSending::End::RequestAnswered)
                    m_inspection.refresh();
                // A form that sent nothing, or whose page did not come, leaves no next page to walk:
                // the script ends with its submit line.
                if (sending.end != FormSending::End::PageCame &&
                    sending.end != FormSending::End::RequestAnswered)
                    break;
                ++pagesSent;
                sent = true;
            } else if (pieces.kind == FieldType::Checkbox || pieces.kind == FieldType::Radio) {
                record(result, entry, QStringLiteral("1"), separator);
            } else {
                record(result, entry, pieces.element, separator);
            }
        }
    }
    return !m_session.walkStopRequested();
}

void ScriptGenerator::record(Walk& result, const QString& entry, const QString& value,
                             const QString& separator) const
{
    // A field whose line could not carry its column is left out, so the columns after it stay in step.
    const auto line = ScriptLine::withValue(entry, ScriptLine::columnReference(result.column));
    if (!line)
        return;
    result.lines.append(*line);
    ScriptLine::appendRecordField(result.record, value, separator);
    ++result.column;
}

QString ScriptGenerator::middleOption(const QString& formKey, const QString& name)
{
    Browser& browser = m_session.browser();
    const FormKey form = FormKey::fromText(formKey);
    const auto texts = browser.optionTexts(form, name);
    if (!texts || texts->isEmpty())
        return {};
    const int middle = int(texts->size() / 2);
    // The page shows the sample value, as a person choosing it would leave it.
    actAndWait(browser, PageAction::setSelectedIndex(form, name, middle));
    return texts->at(middle);
}

QString ScriptGenerator::sampleRecord(const QStringList& script, const QString& separator,
                                      const RecordedSamples& recorded)
{
    struct Sample
    {
        QString value;
        std::optional<int> column; ///< where the line reads its value from
    };
    std::vector<Sample> samples;
    for (const QString& entry : script) {
        if (ScriptLine::mentionsDataFile(entry) || ScriptLine::isAddressLine(entry))
            continue;
        const QStringList pieces = ScriptLine::fieldsOf(entry);
        if (pieces.size() < 2)
            continue;
        const std::optional<int> column = ScriptLine::valueColumn(entry);
        // What the person typed is what the site took when recording: the record sends it again.
        if (const auto typed = recorded ? recorded(entry) : std::nullopt) {
            samples.push_back({*typed, column});
            continue;
        }
        const FieldType type = ScriptLine::fieldType(pieces.at(1));
        if (type == FieldType::SelectOne || type == FieldType::Radio || type == FieldType::Checkbox)
            samples.push_back({QStringLiteral("1"), column});
        else if (type != FieldType::Submit && type != FieldType::Link && pieces.size() > 2)
            samples.push_back({pieces.at(2), column});
    }

    // One field per sample, as before; but a line reads the column its {n} names, which is not its
    // place among the lines once a fixed value, a reset count or a moved line came between. Lines that
    // read no column (or one the record does not reach, or one taken already) fill what is left, in
    // order.
    std::vector<std::optional<QString>> fields(samples.size());
    std::vector<const Sample*> unplaced;
    for (const Sample& sample : samples) {
        const bool placeable =
            sample.column && size_t(*sample.column) < fields.size() && !fields[*sample.column];
        if (placeable)
            fields[*sample.column] = sample.value;
        else
            unplaced.push_back(&sample);
    }
    auto next = unplaced.cbegin();
    QString record;
    for (std::optional<QString>& field : fields) {
        if (!field && next != unplaced.cend())
            field = (*next++)->value;
        ScriptLine::appendRecordField(record, field.value_or(QString()), separator);
    }
    return record;
}

FileOutcome ScriptGenerator::GenerateDataFile(ListBox& script, const QString& separator,
                                              const AskForFile& askForFile, const RecordedSamples& recorded)
{
    for (int row = 0; row < script.count(); ++row)
        script.select(row);
    const QString record = sampleRecord(script.entries(), separator, recorded);
    const QString path = askForFile();
    if (path.isEmpty())
        return FileOutcome::cancelled();
    QString why;
    if (ScriptFiles::writeLines(path, {record}, &why))
        return FileOutcome::done();
    return FileOutcome::failed(
        QStringLiteral("The data file cannot be written: %1: %2").arg(boundedText(path), why));
}
