/*
 * Turns Chromium's net error codes and Qt WebEngine's renderer endings into short English phrases.
 * One table serves both questions about a net error: networkError() takes the words of its entry
 * and madeNoConnection() its flag. A code that the table lacks still gets a sentence, built from
 * the engine's text or the number, but counts as one that may have reached the server.
 */
#include "execution/page/FailureWords.h"

#include <QWebEnginePage>

namespace {

// Chromium's net error codes (net/base/net_error_list.h) that sites and networks actually produce.
struct NetError
{
    int code;
    const char* words;
    // True only for failures that leave the server without the request. A reset (-101) has false,
    // because the server may have read everything before it.
    bool noConnection;
};

// Each code stands here once, since the first match wins; the order has no meaning. The words are
// read as Latin-1.
constexpr NetError kNetErrors[] = {
    {-2, "the load failed", false},
    {-3, "the load was stopped", false},
    {-7, "the answer took too long", false},
    {-20, "the load was blocked", true},
    {-21, "the network changed during the load", false},
    {-100, "the server closed the connection", false},
    {-101, "the connection was reset", false},
    {-102, "the server refused the connection", true},
    {-103, "the connection was aborted", false},
    {-104, "no connection to the server could be made", true},
    {-105, "the server's name could not be resolved", true},
    {-106, "the computer is not connected to a network", true},
    {-107, "the secure connection failed", true},
    {-108, "the address is not valid", true},
    {-109, "the server cannot be reached", true},
    {-118, "the connection timed out", true},
    {-137, "the server's name could not be resolved", true},
    {-200, "the server's certificate does not match its name", true},
    {-201, "the server's certificate has expired or is not yet valid", true},
    {-202, "the server's certificate is not trusted", true},
    {-310, "the page redirects without end", false},
    {-312, "the address's port is one that browsers do not connect to", true},
    {-320, "the server's answer is broken", false},
    {-324, "the server closed the connection without an answer", false},
    {-354, "the server's answer was cut off", false},
    {-355, "the server's answer was cut off", false},
};

// Gives a pointer into the static table, which stays valid, or null for an unlisted code, so
// callers must check it.
const NetError* find(int code)
{
    for (const NetError& error : kNetErrors) {
        if (error.code == code)
            return &error;
    }
    return nullptr;
}

} // namespace

QString FailureWords::networkError(int code, const QString& engineText)
{
    if (const NetError* error = find(code))
        return QString::fromLatin1(error->words);
    // Chromium keeps its certificate errors between -200 and -299. The listed ones (-200 to -202)
    // have returned above, so -207, for example, ends here.
    if (code >= -299 && code <= -200)
        return QStringLiteral("the server's certificate is not valid (%1)").arg(engineText);
    if (!engineText.isEmpty())
        return QStringLiteral("the load failed: %1").arg(engineText);
    // Reached only when the engine gave no text: 0 gives the sentence without a reason, -999 gives
    // "the load failed (network error -999)".
    return code == 0 ? QStringLiteral("the load failed without a reason")
                     : QStringLiteral("the load failed (network error %1)").arg(code);
}

bool FailureWords::madeNoConnection(int code)
{
    // An unlisted code answers false, the cautious side: the request may have arrived.
    const NetError* error = find(code);
    return error && error->noConnection;
}

QString FailureWords::rendererEnded(int status, int exitCode)
{
    switch (QWebEnginePage::RenderProcessTerminationStatus(status)) {
    case QWebEnginePage::NormalTerminationStatus:
        return QStringLiteral("the page's renderer ended");
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("the page's renderer ended with an error (exit code %1)").arg(exitCode);
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("the page's renderer crashed");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("the page's renderer was killed");
    }
    // A status that matches no case above ends here, with its number kept in the words.
    return QStringLiteral("the page's renderer ended (status %1)").arg(status);
}
