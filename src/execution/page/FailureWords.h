#pragma once

#include <QString>

/// What went wrong with a page, in words for people: the engine's own texts ("net::ERR_...", an exit
/// status) mean little to whoever reads a journal.
namespace FailureWords {

/// A failed load of a network request: Chromium's net error code (negative) and its own text.
QString networkError(int code, const QString& engineText);
/// Whether a load that failed with this net error never got a connection to the server, so that
/// nothing it carried can have reached it.
bool madeNoConnection(int code);
/// The page's renderer process ended: Qt WebEngine's termination status and the exit code.
QString rendererEnded(int status, int exitCode);

} // namespace FailureWords
