/*
 * Numbers requests from one rising counter and finds the number again when a navigation begins.
 * The ask functions must run before the engine reports the navigation, or begun() takes it for one
 * nobody asked for.
 */
#include "execution/page/AskedNavigations.h"

#include <utility>

namespace {

// The engine writes an address its own way ("http://host" becomes "http://host/").
bool sameAddress(const QUrl& a, const QUrl& b)
{
    const auto plain = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments;
    return a.adjusted(plain) == b.adjusted(plain);
}

} // namespace

quint64 AskedNavigations::askAddress(const QUrl& url)
{
    m_addresses.append({url, ++m_asked, false});
    if (m_addresses.size() > 8)
        m_addresses.removeFirst();
    return m_asked;
}

quint64 AskedNavigations::askClick(qint64 nowMs)
{
    m_clickedAtMs = nowMs;
    return m_lastClick = ++m_asked;
}

quint64 AskedNavigations::begun(Type type, const QUrl& url, qint64 nowMs)
{
    quint64 asked = 0;
    switch (type) {
    case Type::TypedNavigation:
        asked = addressBegun(url);
        break;
    case Type::FormSubmittedNavigation:
        asked = m_lastSubmit;
        break;
    case Type::LinkClickedNavigation:
        // A click at 5000 ms still matches at 6000 but not at 6001. It is used up by its first
        // navigation, while the last submit stays and can match several.
        if (m_lastClick != 0 && nowMs - m_clickedAtMs <= ClickWindowMs)
            asked = std::exchange(m_lastClick, 0);
        else
            asked = m_lastSubmit;
        break;
    default:
        break;
    }
    // Counts start at 1, so 0 can mean that no request matched.
    return asked != 0 ? asked : ++m_asked;
}

// With A asked as 1 and B as 2, a start of A gives 1; an unknown address then gives 2.
quint64 AskedNavigations::addressBegun(const QUrl& url)
{
    // The latest address asked for with that address, else the latest one whose navigation has not begun.
    for (const bool byAddress : {true, false}) {
        for (auto address = m_addresses.rbegin(); address != m_addresses.rend(); ++address) {
            if (!address->begun && (!byAddress || sameAddress(address->url, url))) {
                address->begun = true;
                return address->asked;
            }
        }
    }
    return 0;
}
