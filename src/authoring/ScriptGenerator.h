#pragma once

#include "authoring/AskForFile.h"
#include "authoring/FileOutcome.h"

#include <QStringList>

#include <functional>

#include <optional>

class BrowserSession;
class ListBox;
class PageInspection;

/// Writes a script together with a data file of one sample record for it: "Auto Generate Script"
/// walks the fields list of the page, sending the forms before the last one, and "Generate data file"
/// writes a sample record for the script list.
class ScriptGenerator
{
public:
    enum class Outcome {
        Written,    ///< the data file and the script were written
        NotANumber, ///< the forms-before-submit text is no count: nothing was done
        Busy,       ///< a run holds the page: nothing was done
        Stopped,    ///< the window closed during the walk: nothing was written
        Cancelled,  ///< no data file was chosen: nothing was written
        NotWritten, ///< the data file or the script could not be written
    };

    ScriptGenerator(BrowserSession& session, PageInspection& inspection);

    /// The number of forms to send before the last one: empty text counts as 0, blanks around are
    /// ignored; anything but a whole number from 0 up gives nothing.
    static std::optional<int> formsBeforeSubmit(const QString& text);

    /// Walks the fields list, page by page, and writes the data file that `askForDataFile` names and,
    /// beside it, the script (the data file's name with ".qls" appended). The page waits are bounded by
    /// the runner's page-wait limit.
    Outcome AutoGenerateScript(int formsBeforeSubmit, const QString& separator,
                               const AskForFile& askForDataFile);
    /// After AutoGenerateScript() gave NotWritten: which file could not be written, and why, a line each.
    const QString& writeError() const { return m_writeError; }

    /// What was typed for a script line while recording, if anything.
    using RecordedSamples = std::function<std::optional<QString>(const QString& line)>;

    /// The sample record of a script: for each value line the text typed for it while recording, else
    /// "1" (lists, radio buttons, check boxes) or the field's name, each followed by the separator, in
    /// the column that the line's "{n}" reads.
    static QString sampleRecord(const QStringList& script, const QString& separator,
                                const RecordedSamples& recorded = {});
    /// "Generate data file": selects each script entry in turn and writes the sample record as one line.
    static FileOutcome GenerateDataFile(ListBox& script, const QString& separator,
                                        const AskForFile& askForFile, const RecordedSamples& recorded = {});

private:
    struct Walk
    {
        QStringList lines;
        QString record;
        int column = 0;
    };

    /// False when the walk was stopped.
    bool walk(int formsBeforeSubmit, const QString& separator, Walk& result);
    void record(Walk& result, const QString& entry, const QString& value, const QString& separator) const;
    QString middleOption(const QString& formKey, const QString& name);

    BrowserSession& m_session;
    PageInspection& m_inspection;
    QString m_writeError;
};
