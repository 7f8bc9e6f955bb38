#pragma once

#include <QList>
#include <QUrl>
#include <QWebEngineNavigationRequest>

/// Counts the navigations a browser is asked for (an address opened, a form sent, a link clicked) and
/// matches each navigation that the engine reports, some time later, to the request that asked for
/// it. A wait notes the count when it begins; a navigation whose count is higher began after it.
class AskedNavigations
{
public:
    using Type = QWebEngineNavigationRequest::NavigationType;

    /// A link clicked this long ago or less may still begin its navigation.
    static constexpr qint64 ClickWindowMs = 1000;

    quint64 asked() const { return m_asked; }
    quint64 askAddress(const QUrl& url);
    quint64 askSubmit() { return m_lastSubmit = ++m_asked; }
    /// `nowMs`: a monotonic clock's time in milliseconds.
    quint64 askClick(qint64 nowMs);

    /// The count of the request that a navigation of the top-level document answers, or a new count for
    /// one that nobody here asked for (a person's click, a page that moves on by itself). A navigation
    /// after a form was sent that is no form sending is that form's page script moving on.
    quint64 begun(Type type, const QUrl& url, qint64 nowMs);

private:
    struct Address
    {
        QUrl url;
        quint64 asked;
        bool begun;
    };
    quint64 addressBegun(const QUrl& url);

    quint64 m_asked = 0;
    QList<Address> m_addresses; ///< the latest addresses asked for, oldest first
    quint64 m_lastSubmit = 0;
    quint64 m_lastClick = 0; ///< a click whose navigation has not begun yet
    qint64 m_clickedAtMs = 0;
};
