#pragma once

#include <QString>

/// Texts that leave a run for people and logs (messages, the journal, the report, the service's log)
/// carry no password. The data file and "error.txt" keep what the run was given, whole.
namespace MaskedText {

/// `text` with the user-and-password part of every address in it shown as "***":
/// "http://admin:secret@host/" becomes "http://***@host/".
QString addresses(const QString& text);

} // namespace MaskedText
