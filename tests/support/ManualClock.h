#pragma once

#include "core/Clock.h"

#include <chrono>

/// A clock that stands still until a test moves it, so that no test waits for a minute or a weekday.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 1, 7), QTime(12, 0))) : m_now(start) {}

    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

private:
    QDateTime m_now;
};
