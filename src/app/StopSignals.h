#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

/// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread, so that a run can end at its next
/// step and finish its data file instead of dying in the middle. The handler only writes the signal's
/// number into a pipe, which a socket notifier reads; a second such signal ends the program at once.
/// Where there are no such signals (Windows) this does nothing.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    /// The number of the first signal received; 0 while none was.
    int received() const { return m_received; }

Q_SIGNALS:
    void stopRequested(int signalNumber);

private:
    void onReadable();

    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_received = 0;
};
