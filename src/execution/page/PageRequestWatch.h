#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

/// Sees every request of one page before it goes out and reports those that the page's own scripts
/// send (fetch, XMLHttpRequest, beacons), which is how a page sends a form without leaving itself.
/// The engine calls it on the thread that owns the page.
class PageRequestWatch : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using Sent = std::function<void(const QUrl& url, const QByteArray& method)>;

    explicit PageRequestWatch(Sent sent, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    Sent m_sent;
};
