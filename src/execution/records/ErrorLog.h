#pragma once

#include "execution/records/RunEnvironment.h"

#include <QByteArrayView>
#include <QString>

/// "error.txt": one line per refused data record, the record's bytes exactly as read, appended.
namespace ErrorLog {

/// Appends `record` and CR LF to "error.txt" ("error.task-I-of-N.txt" for a task of a split data file) in the
/// program's folder, or, when that cannot be written (a program installed for all users), to "error.txt" in
/// the per-user data folder, and syncs it to the disk: a record that leaves its data file must not be lost.
/// Returns the path written to, or empty text when neither could be written (`error` then says why, for
/// both).
QString append(const RunEnvironment& environment, QByteArrayView record, QString* error = nullptr);

} // namespace ErrorLog
