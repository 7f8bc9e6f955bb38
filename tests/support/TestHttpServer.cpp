/*
 * Answers HTTP requests on the loopback address from tables keyed by path and keeps a record of
 * each parsed request. Bytes from a socket gather in m_buffers; onReadyRead has handleNextRequest
 * cut one complete request at a time off the front, record it and answer it, at once or through a
 * timer. The answer is chosen in a fixed order: a fault, then for a POST its own answers, then a
 * page, then a built-in reply. Nothing runs on another thread, so slots of requestReceived run
 * inside the parsing loop. Pages and misbehaviour are looked up per request and may change while
 * the server listens.
 */
#include "support/TestHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A request head larger than this is no request a browser sends; refusing it keeps a broken client
// from growing the buffer without end.
constexpr int MaxHeadSize = 64 * 1024;

const QByteArray HtmlType = "text/html; charset=utf-8";

// Takes the first line whose name matches, whatever its case. A missing header and one with a
// blank value both give an empty array.
QByteArray headerValue(const QList<QByteArray>& headerLines, const QByteArray& name)
{
    for (const QByteArray& line : headerLines) {
        const int colon = line.indexOf(':');
        // A colon at 0 would mean a line without a name, so such lines are passed over.
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QString decodeComponent(QByteArray text)
{
    // Plus signs must go before percent-decoding, or an encoded plus would become a space too:
    // "a+b%2Bc" gives "a b+c".
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

} // namespace

QString RecordedRequest::value(const QString& name) const
{
    for (const auto& field : fields) {
        if (field.first == name)
            return field.second;
    }
    return {};
}

QStringList RecordedRequest::values(const QString& name) const
{
    QStringList found;
    for (const auto& field : fields) {
        if (field.first == name)
            found.append(field.second);
    }
    return found;
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listen()
{
    // Port 0 lets the system pick a free port, so servers in parallel tests do not collide; port()
    // tells which one it was.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

// Replaces the plain server made by the constructor, so call it instead of listen() and before
// handing out addresses: the port and the scheme in url() both change here.
bool TestHttpServer::listenWithTls(const QSslCertificate& certificate, const QSslKey& key)
{
    auto* server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    // A connection is handed on once its handshake is done, not when it arrives.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::onNewConnection);
    delete m_server;
    m_server = server;
    m_tls = true;
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

// Meaningful only after listening has begun, since the port is not known before.
QUrl TestHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port())
                    .arg(pathAndQuery));
}

// The path is compared with the decoded path of a request, so give it as plain text without a
// query: "/a b", not "/a%20b". Setting a path again replaces its page.
void TestHttpServer::setPage(const QString& path, const QByteArray& content, const QByteArray& contentType)
{
    m_pages.insert(path, {content, contentType});
}

void TestHttpServer::setPostResponse(const QString& path, const QByteArray& content,
                                     const QByteArray& contentType)
{
    m_postResponses.insert(path, {content, contentType});
}

// The function is kept and called for each POST it answers, at the moment of answering, so
// whatever it captures must live as long as the server may be asked.
void TestHttpServer::setPostAnswer(const QString& path,
                                   std::function<PostAnswer(const RecordedRequest&)> answer)
{
    m_postAnswers.insert(path, std::move(answer));
}

void TestHttpServer::setStalled(const QString& path)
{
    m_stalled.insert(path);
}

void TestHttpServer::setFault(const QString& path, Fault fault)
{
    m_faults.insert(path, fault);
}

void TestHttpServer::clearFault(const QString& path)
{
    m_faults.remove(path);
}

void TestHttpServer::setDelay(const QString& path, int milliseconds)
{
    m_delays.insert(path, milliseconds);
}

void TestHttpServer::setDelay(const QString& path, std::function<int(const RecordedRequest&)> milliseconds)
{
    m_delayRules.insert(path, std::move(milliseconds));
}

QList<RecordedRequest> TestHttpServer::requestsFor(const QByteArray& method, const QString& path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : m_requests) {
        if (request.method == method && request.path == path)
            found.append(request);
    }
    return found;
}

int TestHttpServer::countFor(const QByteArray& method, const QString& path) const
{
    return int(requestsFor(method, path).size());
}

// The system picks a free port for the probe, which stops listening when it goes out of scope at
// the return.
quint16 TestHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Splits before decoding, so an encoded "&" or "=" stays part of its name or value. "x=1&&y=a=b&z"
// gives x with "1", y with "a=b" and z with an empty value; the empty piece between the two "&" is
// skipped.
QList<QPair<QString, QString>> TestHttpServer::decodeFields(const QByteArray& encoded)
{
    QList<QPair<QString, QString>> fields;
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const int equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decodeComponent(pair), QString()});
        else
            fields.append({decodeComponent(pair.left(equals)), decodeComponent(pair.mid(equals + 1))});
    }
    return fields;
}

void TestHttpServer::onNewConnection()
{
    // One signal may stand for several connections, so the queue is emptied each time.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The entry marks the connection as live: onReadyRead ignores a socket that has none.
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // Both tables are keyed by the socket's address, which a later socket may get again; a
            // leftover mark would keep that one from being served.
            m_waiting.remove(socket);
            socket->deleteLater();
        });
        // Over TLS the request may have come with the end of the handshake, before anyone listened.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    QPointer<QTcpSocket> guard(socket);
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    // Data is stored even while a late answer is outstanding; the loop below then leaves it for
    // answerLate to take up.
    buffer->append(socket->readAll());
    // A slot of requestReceived may spin an event loop in which the connection goes away.
    while (guard && m_buffers.contains(socket) && !m_waiting.contains(socket) &&
           handleNextRequest(socket, m_buffers[socket])) {
    }
}

// Takes at most one request from the front of the buffer. `buffer` refers into m_buffers, whose
// entry may vanish once an answer is sent or a slot runs, so it is not touched after that point.
bool TestHttpServer::handleNextRequest(QTcpSocket* socket, QByteArray& buffer)
{
    const int headEnd = int(buffer.indexOf("\r\n\r\n"));
    // The head is still incomplete: wait for more bytes, unless it has already outgrown the limit.
    if (headEnd < 0) {
        if (buffer.size() > MaxHeadSize) {
            buffer.clear();
            reply(socket, 400, "Bad Request", {"<p>Bad request</p>", HtmlType}, true, false);
        }
        return false;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    QList<QByteArray> headerLines;
    for (qsizetype i = 1; i < lines.size(); ++i)
        headerLines.append(lines.at(i).trimmed());
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    bool lengthOk = true;
    const QByteArray lengthText = headerValue(headerLines, "Content-Length");
    // toInt() fails on empty text, so a missing length is read as 0 here, while text that is no
    // number or does not fit an int leads to the 400 below.
    const int length = lengthText.isEmpty() ? 0 : lengthText.toInt(&lengthOk);
    if (requestLine.size() != 3 || !lengthOk || length < 0) {
        buffer.clear();
        reply(socket, 400, "Bad Request", {"<p>Bad request</p>", HtmlType}, true, false);
        return false;
    }
    // Skips the blank line's four bytes. For "GET /a?x=1 HTTP/1.1", "Host: h" and the blank line,
    // headEnd is 28 and the body would start at 32.
    const int bodyStart = headEnd + 4;
    if (buffer.size() < bodyStart + length)
        return false; // the rest of the body is still on its way

    RecordedRequest request;
    request.method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    const int question = target.indexOf('?');
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" has the path "/a?b".
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    request.body = buffer.mid(bodyStart, length);
    // Leaves only what follows this request, which may be the start of the next one.
    buffer.remove(0, bodyStart + length);
    // A POST's fields come from a form-encoded body alone; for another content type they stay
    // empty and only `body` holds the data. The type may carry a charset after it, hence
    // startsWith.
    if (request.method == "POST") {
        if (headerValue(headerLines, "Content-Type").startsWith("application/x-www-form-urlencoded"))
            request.fields = decodeFields(request.body);
    } else if (question >= 0) {
        request.fields = decodeFields(target.mid(question + 1));
    }

    const QByteArray version = requestLine.at(2);
    const QByteArray connection = headerValue(headerLines, "Connection").toLower();
    // HTTP/1.1 keeps the connection unless told to close it; other versions close it unless asked
    // to keep it.
    const bool keepAlive = version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";

    // Recorded before answering, so a client that has its answer can rely on the request being in
    // the list.
    m_requests.append(request);
    const bool stalled = m_stalled.contains(request.path);
    const auto rule = m_delayRules.constFind(request.path);
    // A rule for the path wins over a fixed delay, and is asked once per request; a path with
    // neither gives 0.
    const int delay = rule != m_delayRules.cend() ? (*rule)(request) : m_delays.value(request.path);
    if (delay > 0)
        answerLate(socket, request, keepAlive, delay);
    else if (!stalled)
        answer(socket, request, keepAlive);
    Q_EMIT requestReceived(request);
    // True makes onReadyRead try the next buffered request, so it is given only when this one was
    // answered now and the connection carries on.
    return !stalled && delay <= 0 && keepAlive && !m_faults.contains(request.path);
}

void TestHttpServer::answerLate(QTcpSocket* socket, const RecordedRequest& request, bool keepAlive,
                                int milliseconds)
{
    // Holds back later requests on this connection, which keeps the answers in the order of the
    // requests.
    m_waiting.insert(socket);
    // With the socket as context the timer dies with it. The request is copied, as the caller's is
    // gone by then, and faults and pages are looked up when the time is up, not on arrival.
    QTimer::singleShot(milliseconds, socket, [this, socket, request, keepAlive] {
        m_waiting.remove(socket);
        answer(socket, request, keepAlive);
        // Requests that arrived meanwhile are next.
        if (keepAlive && !m_faults.contains(request.path))
            onReadyRead(socket);
    });
}

// Returns false, with nothing sent, when the path has no fault; true means the request has been
// dealt with.
bool TestHttpServer::answerFault(QTcpSocket* socket, const RecordedRequest& request, bool keepAlive)
{
    const auto fault = m_faults.constFind(request.path);
    if (fault == m_faults.cend())
        return false;
    switch (*fault) {
    case Fault::ServerError:
        reply(socket, 500, "Internal Server Error",
              {"<!DOCTYPE html><title>Server error</title><p>server error</p>", HtmlType},
              request.method != "HEAD", false);
        break;
    case Fault::CutOff:
        // The head promises more than comes before the connection closes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n<p>cut o");
        socket->disconnectFromHost();
        break;
    case Fault::EndlessRedirect:
        // The counter makes each target a new address, yet the query does not count in matching,
        // so the follow-up meets the same fault.
        reply(socket, 302, "Found", {"<p>moved</p>", HtmlType}, request.method != "HEAD", keepAlive,
              "Location: " + request.path.toUtf8() + "?r=" + QByteArray::number(++m_redirects) + "\r\n");
        break;
    }
    return true;
}

// Sends the first match and stops. HEAD takes the same way as GET but without the body.
void TestHttpServer::answer(QTcpSocket* socket, const RecordedRequest& request, bool keepAlive)
{
    if (answerFault(socket, request, keepAlive))
        return;
    const bool head = request.method == "HEAD";
    if (request.method == "POST") {
        const auto answered = m_postAnswers.constFind(request.path);
        if (answered != m_postAnswers.cend()) {
            const PostAnswer given = (*answered)(request);
            const QByteArray reason = given.status == 200   ? "OK"
                                      : given.status == 303 ? "See Other"
                                                            : "Error";
            return reply(socket, given.status, reason, {given.content, HtmlType}, true, keepAlive,
                         given.location.isEmpty() ? QByteArray() : "Location: " + given.location + "\r\n");
        }
        const auto found = m_postResponses.constFind(request.path);
        if (found != m_postResponses.cend())
            return reply(socket, 200, "OK", *found, true, keepAlive);
    }
    const auto page = m_pages.constFind(request.path);
    if (page != m_pages.cend())
        return reply(socket, 200, "OK", *page, !head, keepAlive);
    if (request.method == "POST")
        return reply(socket, 200, "OK", {"<!DOCTYPE html><title>Received</title><p>received</p>", HtmlType},
                     true, keepAlive);
    reply(socket, 404, "Not Found", {"<!DOCTYPE html><title>Not found</title><p>not found</p>", HtmlType},
          !head, keepAlive);
}

// The length is that of the whole content even when the body is left out, as HEAD requires.
void TestHttpServer::reply(QTcpSocket* socket, int status, const QByteArray& reason, const Response& response,
                           bool withBody, bool keepAlive, const QByteArray& headers)
{
    QByteArray message = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    message += "Content-Type: " + response.contentType + "\r\n";
    message += "Content-Length: " + QByteArray::number(response.content.size()) + "\r\n";
    message += "Cache-Control: no-store\r\n";
    message += headers;
    message += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (withBody)
        message += response.content;
    // The head and body go out as one write; disconnectFromHost then closes only after the pending
    // bytes have been sent.
    socket->write(message);
    if (!keepAlive)
        socket->disconnectFromHost();
}
