#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

class QFile;
class QFileDevice;
class QIODevice;

/// Writing files so that what was written is on the disk before anything relies on it, and a file is
/// at every moment either its old self or its new self, whole. Every step is checked; `error`, when
/// given, says what went wrong.
namespace DurableFile {

/// Replaces the file at `path` by what `write` puts out (false from `write` gives up): written beside
/// it, flushed and synced, then `beforeRename` (may be empty; false gives up), then renamed over it and
/// the folder synced. The old file's permissions carry over, and its owner where this is allowed; a new
/// file is the user's alone (PrivateFiles). When any step fails the old file stays as it was.
bool replace(const QString& path, const std::function<bool(QIODevice&)>& write,
             const std::function<bool(QString*)>& beforeRename, QString* error);

/// Creates (the user's alone, PrivateFiles) or appends to the file at `path` and syncs it.
bool append(const QString& path, QByteArrayView bytes, QString* error);

/// Appends to a file open for appending, unbuffered, and syncs it. Bytes that the disk took only in part
/// are cut off again, so that they do not run into the next ones appended.
bool appendTo(QFile& file, QByteArrayView bytes, QString* error);
/// appendTo() without the sync, for a caller that syncs several appends at once.
bool appendUnsynced(QFile& file, QByteArrayView bytes, QString* error);

/// Deletes the file at `path` and syncs its folder.
bool remove(const QString& path, QString* error);

/// Syncs an open file's content to the disk.
bool sync(QFileDevice& file, QString* error);

} // namespace DurableFile
