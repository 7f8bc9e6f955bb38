#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

/// Text of the files a run reads and writes. Files come from many programs: text is read as UTF-8
/// where it is valid UTF-8 and as Windows-1252 (the usual 8-bit code page of such files) elsewhere.
/// Files written afresh are UTF-8 without byte-order mark, every line ended by CR LF.
namespace TextCodec {

/// UTF-8 when `bytes` are valid UTF-8, otherwise Windows-1252. A byte-order mark is kept as a
/// character: callers skip the one at the start of a file themselves.
QString decode(QByteArrayView bytes);

/// Windows-1252: Latin-1 except 0x80 to 0x9F, which hold typographic signs; the five bytes that the
/// code page leaves unassigned become the control characters of the same number.
QString decodeWindows1252(QByteArrayView bytes);

/// UTF-8, without byte-order mark.
QByteArray encode(const QString& text);

/// Every line encoded and followed by CR LF.
QByteArray encodeLines(const QStringList& lines);

} // namespace TextCodec
