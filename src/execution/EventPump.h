#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

/// The nested event loops in which every synchronous browser operation and page wait runs.
namespace EventPump {

/// Starts a timer that wakes a blocking loop at a moment it must act on. A coarse timer may fire up to
/// 5% early, before the deadline it stands for, and then nothing would wake the loop: precise ones.
void startWakeUp(QTimer& timer, std::chrono::milliseconds after, bool repeating = false);

/// Handles events, blocking while there are none, until `done` says so; `done` is asked before the
/// first round and after each.
void processEventsUntil(const std::function<bool()>& done);

} // namespace EventPump
