#include "CheckCommand.h"

#include "ConsoleText.h"

#include "core/BoundedText.h"
#include "execution/run/ScriptCheck.h"

#include <QByteArray>

namespace {

void writeLine(std::FILE* stream, const QString& text)
{
    ConsoleText::printLine(stream, boundedText(text, ShownMessageChars));
}

} // namespace

int runCheck(const QString& scriptPath, Browser& browser, PageWaiter& waiter, int elementWaitMs,
             const RunEnvironment& environment, std::FILE* out, std::FILE* err)
{
    ScriptCheck check(browser, waiter, environment);
    check.elementWait().setLimitMs(elementWaitMs);
    const ScriptCheck::Result result = check.check(scriptPath);
    if (!result.notStarted.isEmpty()) {
        writeLine(err, result.notStarted);
        return 2;
    }
    for (const QString& finding : result.findings)
        writeLine(out, finding);
    writeLine(out, result.summary);
    return result.findings.isEmpty() ? 0 : 1;
}
