#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

/// The time limit of a wait that reacts to events: passed() comes when it is due.
///
/// A limit never overrules an answer that has arrived: when it is due, the events already waiting are
/// handled first, so that a wait ended by one of them is over before passed() comes. When the thread
/// could not handle events for a while (the program was stopped, the machine suspended or starved),
/// what arrived meanwhile needs a few rounds between the engine's threads to come through: the limit
/// is then moved TakeInMs on.
class TimeLimit : public QObject
{
    Q_OBJECT
public:
    /// Rounds further apart than this mean the thread was held up.
    static constexpr int HeldUpMs = 1000;
    static constexpr int TakeInMs = 2000;

    explicit TimeLimit(QObject* parent = nullptr);

    /// (Re)starts the limit; passed() comes once, `after` from now.
    void start(std::chrono::milliseconds after);
    void stop();
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void passed();

private:
    void onBeat();
    void onWake();

    QTimer m_wake;
    QTimer m_beat; ///< a gap between its rounds tells a held-up thread
    QElapsedTimer m_sinceBeat;
    QElapsedTimer m_sinceStart;
    qint64 m_limitMs = 0;
    bool m_active = false;
    int m_takeInRounds = 0;
};
