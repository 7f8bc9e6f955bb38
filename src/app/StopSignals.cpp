/*
 * Carries a stop signal from its handler to Qt's event loop through a pipe. A handler may call
 * only async-signal-safe functions, so this one resets the signals, writes a byte and returns;
 * onReadable() emits stopRequested() later, from the loop. The pipe is file-wide because a handler
 * is given no object, so only one StopSignals may exist at a time.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};

extern "C" void onStopSignal(int number)
{
    const int saved = errno;
    // Once only: whoever sends a second one wants the program gone now.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    // All three, not just the one that came: a SIGTERM after a SIGINT has to end the program too.
    for (const int each : kSignals)
        ::sigaction(each, &standard, nullptr);
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe needs nothing more: a stop is on its way already.
    const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    Q_UNUSED(written)
    errno = saved;
}
#endif

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // Without a pipe no handler is installed, and the signals keep the action they had.
    if (::pipe(pipeEnds) != 0)
        return;
    // Both ends are non-blocking: the handler must not hang on a full pipe, and the loop in
    // onReadable() has to end once the pipe is empty.
    for (const int end : pipeEnds) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, O_NONBLOCK);
    }
    m_notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::onReadable);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
#endif
}

StopSignals::~StopSignals()
{
#ifdef Q_OS_UNIX
    // The handlers go first: one that ran after the close would write to a descriptor that is gone
    // or used for something else.
    for (const int number : kSignals)
        ::signal(number, SIG_DFL);
    m_notifier.reset();
    for (int& end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
#endif
}

void StopSignals::onReadable()
{
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) {
        if (m_received == 0) {
            // Set before the emit, so that a slot, or what it sets off, already finds the number
            // in received().
            m_received = byte;
            Q_EMIT stopRequested(byte);
        }
    }
#endif
}
