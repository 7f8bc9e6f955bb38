/*
 * Prints a script check's result line by line, each text bounded first, and derives the exit
 * status from which result fields are empty.
 */
#include "CheckCommand.h"

#include "ConsoleText.h"

#include "core/BoundedText.h"
#include "execution/run/BrowserSession.h"

#include <QByteArray>

namespace {

void writeLine(std::FILE* stream, const QString& text)
{
    ConsoleText::printLine(stream, boundedText(text, ShownMessageChars));
}

} // namespace

int runCheck(const QString& scriptPath, BrowserSession& session, std::FILE* out, std::FILE* err)
{
    const ScriptCheck::Result result = session.checkScript(scriptPath);
    // Must come before the findings: with an empty list, a check that never started would
    // otherwise return 0.
    if (!result.notStarted.isEmpty()) {
        writeLine(err, result.notStarted);
        return 2;
    }
    for (const QString& finding : result.findings)
        writeLine(out, finding);
    writeLine(out, result.summary);
    return result.findings.isEmpty() ? 0 : 1;
}
