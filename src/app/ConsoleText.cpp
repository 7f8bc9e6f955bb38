/*
 * Converts between the system's 8-bit encoding and QString; both print functions end in the one
 * write that flushes.
 */
#include "ConsoleText.h"

QStringList ConsoleText::arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void ConsoleText::write(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void ConsoleText::print(std::FILE* stream, const QString& text)
{
    write(stream, text.toLocal8Bit());
}

void ConsoleText::printLine(std::FILE* stream, const QString& text)
{
    // The line end joins the bytes first, so one write and flush carries both.
    write(stream, text.toLocal8Bit() + '\n');
}
