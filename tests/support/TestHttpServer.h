#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;

/// One request as it reached the server.
struct RecordedRequest
{
    QByteArray method;
    /// Percent-decoded path, without the query.
    QString path;
    /// Name and value pairs in the order sent: from the query of a GET, from the
    /// application/x-www-form-urlencoded body of a POST; percent-decoded as UTF-8, '+' read as a space.
    QList<QPair<QString, QString>> fields;
    QByteArray body;

    /// Value of the first field with that name; a null string when there is none.
    QString value(const QString& name) const;
    /// Values of every field with that name, in order.
    QStringList values(const QString& name) const;
};
Q_DECLARE_METATYPE(RecordedRequest)

/// A small HTTP/1.1 server on 127.0.0.1 that serves fixture pages and records every request, so that
/// tests can compare what a page really sent. It keeps connections alive, reads bodies that arrive in
/// pieces and stays up for thousands of requests in a row (benchmarks send 1,000 records through it).
///
/// GET (and HEAD) of a path set with setPage() gets that page; any other GET gets 404 with a short page.
/// POST gets the response set with setPostResponse() for its path, else the path's page, else a short
/// "received" page. The query never takes part in matching. Responses forbid caching, so every load
/// of an address reaches the server.
///
/// A path can also misbehave on purpose (setFault(), setDelay(), setStalled()), as broken sites do.
class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        ServerError,     ///< answers 500 with a short page
        CutOff,          ///< sends the start of an answer, then closes the connection
        EndlessRedirect, ///< redirects to itself (with a new query) for ever
    };
    Q_ENUM(Fault)

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    /// Listens on a free port of 127.0.0.1.
    bool listen();
    /// Listens as an HTTPS server with this certificate and key instead: url() gives https addresses,
    /// and a client that breaks off the handshake leaves no request behind.
    bool listenWithTls(const QSslCertificate& certificate, const QSslKey& key);
    quint16 port() const;
    /// Absolute address of `pathAndQuery` (which begins with "/") on this server.
    QUrl url(const QString& pathAndQuery) const;

    void setPage(const QString& path, const QByteArray& content,
                 const QByteArray& contentType = "text/html; charset=utf-8");
    void setPostResponse(const QString& path, const QByteArray& content,
                         const QByteArray& contentType = "text/html; charset=utf-8");
    /// How a site answers a form by what the form holds: a page of its own, or a redirect.
    struct PostAnswer
    {
        int status = 200; ///< 303 with `location` for a redirect
        QByteArray content;
        QByteArray location;
    };
    /// POSTs to `path` are answered by `answer`, before any response set with setPostResponse().
    void setPostAnswer(const QString& path, std::function<PostAnswer(const RecordedRequest&)> answer);
    /// Requests to `path` are recorded but never answered (a page that never completes).
    void setStalled(const QString& path);
    void setFault(const QString& path, Fault fault);
    /// `path` answers as it did before setFault() (the site is back).
    void clearFault(const QString& path);
    /// Requests to `path` are answered `milliseconds` after they arrived; later requests on the same
    /// connection wait behind them.
    void setDelay(const QString& path, int milliseconds);
    /// The same with a delay for each request (0: at once), as a site that is slow for some inputs.
    void setDelay(const QString& path, std::function<int(const RecordedRequest&)> milliseconds);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsFor(const QByteArray& method, const QString& path) const;
    int countFor(const QByteArray& method, const QString& path) const;
    /// Forgets the recorded requests; pages stay.
    void clear() { m_requests.clear(); }

    /// A port of 127.0.0.1 on which nothing listens, for addresses that cannot be loaded.
    static quint16 closedPort();

    /// Decodes application/x-www-form-urlencoded text (a query or a body).
    static QList<QPair<QString, QString>> decodeFields(const QByteArray& encoded);

Q_SIGNALS:
    void requestReceived(const RecordedRequest& request);

private:
    struct Response
    {
        QByteArray content;
        QByteArray contentType;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    /// Answers every complete request in the socket's buffer; false when the connection was closed.
    bool handleNextRequest(QTcpSocket* socket, QByteArray& buffer);
    void answerLate(QTcpSocket* socket, const RecordedRequest& request, bool keepAlive, int milliseconds);
    bool answerFault(QTcpSocket* socket, const RecordedRequest& request, bool keepAlive);
    void answer(QTcpSocket* socket, const RecordedRequest& request, bool keepAlive);
    /// `headers`: further header lines, each ending in CR LF.
    static void reply(QTcpSocket* socket, int status, const QByteArray& reason, const Response& response,
                      bool withBody, bool keepAlive, const QByteArray& headers = {});

    QTcpServer* m_server;
    bool m_tls = false;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QString, Response> m_pages;
    QHash<QString, Response> m_postResponses;
    QHash<QString, std::function<PostAnswer(const RecordedRequest&)>> m_postAnswers;
    QSet<QString> m_stalled;
    QHash<QString, Fault> m_faults;
    QHash<QString, int> m_delays;
    QHash<QString, std::function<int(const RecordedRequest&)>> m_delayRules;
    QSet<QTcpSocket*> m_waiting; ///< connections with a late answer outstanding
    int m_redirects = 0;
    QList<RecordedRequest> m_requests;
};
