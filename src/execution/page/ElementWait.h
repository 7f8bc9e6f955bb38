#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Browser;

/// Waits for a form, element or link that a page builds late (after its load, by its own script).
///
/// A step that finds nothing is tried again while the page is still changing: its document changed
/// within SettledMs, one of its own requests (fetch, XMLHttpRequest) is in flight, or a timer it set is
/// due within the limit. It is given up, and its element taken as absent, as soon as none of these
/// holds, or when the limit has passed. A page that has settled is not waited for again until it
/// changes, so missing optional fields on a page that is done cost next to nothing.
class ElementWait
{
public:
    static constexpr int DefaultLimitMs = 5000;
    /// A page that has made no change for this long is done being built.
    static constexpr int SettledMs = 500;
    /// How often the step is tried again.
    static constexpr int RetryMs = 25;

    explicit ElementWait(Browser& browser) : m_browser(browser) {}

    /// Longest wait of one step; 0 turns waiting off.
    void setLimitMs(int milliseconds) { m_limitMs = milliseconds > 0 ? milliseconds : 0; }
    int limitMs() const { return m_limitMs; }
    /// Reads a limit given as text ("save"/"elementwait", --element-wait): seconds, 0 or more, with a
    /// point before any fraction, in milliseconds; empty when the text is no such number.
    static std::optional<int> limitFromText(const QString& text);

    /// Starts a browser operation, which answers whether it succeeded to the function it is handed.
    using Step = std::function<void(std::function<void(bool)>)>;

    /// Runs `step`; while it fails because what it acts on is not on the page and the page is still
    /// changing, runs it again after a pause. `cancelled` is asked between the tries. `done` gets true
    /// when the step succeeded; nothing comes once `context` is gone.
    void start(Step step, std::function<bool()> cancelled, QObject* context, std::function<void(bool)> done);
    /// The same with a step that answers on the spot, waited for on the spot.
    bool run(const std::function<bool()>& step, const std::function<bool()>& cancelled = {});

private:
    Browser& m_browser;
    int m_limitMs = DefaultLimitMs;
};
