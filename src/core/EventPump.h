#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

/// The one place where a caller waits for an asynchronous operation by handling events until it has
/// answered: for callers that need the answer on the spot because a person waits for it anyway (page
/// inspection, the generator's walk, the check). Runs never wait here as a whole: whoever starts one
/// hears its end.
namespace EventPump {

/// Starts a timer that must fire on time. A coarse timer may fire up to 5% early, before the deadline
/// it stands for: precise ones.
void startWakeUp(QTimer& timer, std::chrono::milliseconds after, bool repeating = false);

/// Handles events, blocking while there are none, until `done` says so; `done` is asked before the
/// first round and after each.
void processEventsUntil(const std::function<bool()>& done);

/// Starts an asynchronous operation with `start`, which hands it the function that takes its answer,
/// and handles events until that answer has come. The operation must answer once, bounded in time.
template <typename T, typename Start> T await(Start&& start)
{
    // The answer may come after this wait is gone (it never is, but an operation cannot know).
    auto answer = std::make_shared<std::optional<T>>();
    start([answer](T value) { answer->emplace(std::move(value)); });
    processEventsUntil([&answer] { return answer->has_value(); });
    return std::move(**answer);
}

} // namespace EventPump
