#include "ConsoleObserver.h"

#include "execution/BoundedText.h"

#include <QByteArray>

namespace {

void writeLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

ConsoleObserver::ConsoleObserver(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

void ConsoleObserver::progressChanged(const QString& text)
{
    writeLine(m_out, text);
}

void ConsoleObserver::errorLabelChanged(const QString& text)
{
    // Only the final count is printed; the label's intermediate states stay in the window.
    m_errorLabel = text;
}

void ConsoleObserver::showError(const QString& title, const QString& text)
{
    Q_UNUSED(title)
    writeLine(m_err, boundedText(text, ShownMessageChars));
}

void ConsoleObserver::runMessage(const QString& text)
{
    // One readable line, whatever the script or the page put into it.
    writeLine(m_err, boundedText(text, ShownMessageChars));
}
