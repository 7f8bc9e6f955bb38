#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>

/// What the programs without a window read from their command line and write to their streams.
namespace ConsoleText {

/// The program's arguments after its own name, in the system's encoding.
QStringList arguments(int argc, char** argv);
/// Writes the bytes and flushes at once, so that a reader of a pipe sees each text as it comes.
void write(std::FILE* stream, const QByteArray& bytes);
/// Writes the text in the system's encoding.
void print(std::FILE* stream, const QString& text);
/// Writes the text and a line end.
void printLine(std::FILE* stream, const QString& text);

} // namespace ConsoleText
