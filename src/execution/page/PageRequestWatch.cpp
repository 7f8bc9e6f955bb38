#include "execution/page/PageRequestWatch.h"

PageRequestWatch::PageRequestWatch(Sent sent, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_sent(std::move(sent))
{
}

void PageRequestWatch::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // Pages, frames, pictures and scripts are loads; only these are requests a script sends itself.
    const auto type = info.resourceType();
    if (type == QWebEngineUrlRequestInfo::ResourceTypeXhr ||
        type == QWebEngineUrlRequestInfo::ResourceTypePing)
        m_sent(info.requestUrl(), info.requestMethod());
}
