#pragma once

#include <QString>
#include <QStringList>

/// Texts that leave a run for people and logs (messages, the journal, the report, the service's log)
/// carry no password. The data file and "error.txt" keep what the run was given, whole.
namespace MaskedText {

/// `text` with the user-and-password part of every address in it shown as "***":
/// "http://admin:secret@host/" becomes "http://***@host/".
QString addresses(const QString& text);

/// `text` with every one of `values` (the passwords a run types) shown as "***": where it stands as it
/// is, and where a query carries it encoded ("?pw=s%C3%A9cret+1&..."), as a form sent by GET puts it
/// into its address. A query value that holds one is shown as "***" whole. Empty values are no value.
QString values(const QString& text, const QStringList& values);

} // namespace MaskedText
