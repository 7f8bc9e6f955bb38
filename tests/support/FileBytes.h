#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// The whole of the file at `path`, or `whenMissing` when it cannot be read, so that a comparison
/// tells a file that is gone from an empty one.
inline QByteArray readAllOf(const QString& path,
                            const QByteArray& whenMissing = QByteArrayLiteral("<missing>"))
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : whenMissing;
}

/// Writes `bytes` to the file at `path` (replacing it, unless `mode` says to append); true when all
/// of them were written.
inline bool writeWhole(const QString& path, const QByteArray& bytes,
                       QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}
