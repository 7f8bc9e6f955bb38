/*
 * Exercises a TestHttpServer through a raw TCP client and compares both what the server recorded
 * and the bytes it sent back. init() runs before each test function and data row: it empties the
 * record and the receive buffer and connects a new client, while the listening server itself is
 * kept. Answers collect in m_received through a signal handler, and the tests poll that buffer and
 * the server's request list. The QTRY macros used for polling also run the event loop, without
 * which the client's socket would deliver nothing.
 */
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

using Fields = QList<QPair<QString, QString>>;

// Every browser test trusts this server's record of what arrived, so it is checked here on its own
// with a raw client: requests in one piece, in many pieces and many at once.
class TestTestHttpServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void decodeFields_data();
    void decodeFields();
    void requestsSplitAndJoined();
    void manyRequestsOnOneConnection();
    void answers_data();
    void answers();
    void faults_data();
    void faults();
    void lateAnswerHoldsBackTheNext();

private:
    /// Connects a raw client whose received bytes collect in m_received.
    bool connectClient();

    TestHttpServer m_server;
    // Replaced for each test and data row, so bytes from an earlier connection cannot arrive on
    // the new one.
    std::unique_ptr<QTcpSocket> m_client;
    QByteArray m_received;
};

void TestTestHttpServer::init()
{
    // The server outlives the single tests, so it starts listening only while its port is still
    // zero.
    if (!m_server.port())
        QVERIFY(m_server.listen());
    // Tests compare total request counts, so requests left over from the previous row would break
    // them.
    m_server.clear();
    m_received.clear();
    QVERIFY(connectClient());
}

bool TestTestHttpServer::connectClient()
{
    m_client = std::make_unique<QTcpSocket>();
    // TCP may deliver one answer in several pieces, so the handler appends, and the tests search
    // the whole buffer instead of relying on a single read.
    connect(m_client.get(), &QTcpSocket::readyRead, this, [this] { m_received += m_client->readAll(); });
    m_client->connectToHost(QHostAddress::LocalHost, m_server.port());
    return m_client->waitForConnected(5000);
}

void TestTestHttpServer::decodeFields_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<Fields>("fields");

    // The result is a list of pairs and no map, because a form may send one name several times and
    // the order counts.
    QTest::newRow("order kept, names repeat")
        << QByteArray("b=2&a=1&b=3") << Fields{{"b", "2"}, {"a", "1"}, {"b", "3"}};
    // The plus must become a blank before %2B is decoded. In the other order "a+b%2Bc" would come
    // out as "a b c" instead of "a b+c".
    QTest::newRow("plus is a space, %2B a plus") << QByteArray("v=a+b%2Bc") << Fields{{"v", "a b+c"}};
    QTest::newRow("UTF-8") << QByteArray("v=Gr%C3%BC%C3%9Fe%20%F0%9F%98%80")
                           << Fields{{"v", QStringLiteral("Grüße 😀")}};
    QTest::newRow("empty value and bare name") << QByteArray("a=&b") << Fields{{"a", ""}, {"b", ""}};
    // Only the first plain equals sign separates name from value: "a" and "x%3Dy=z", which then
    // decodes to "x=y=z".
    QTest::newRow("equals sign in value") << QByteArray("a=x%3Dy=z") << Fields{{"a", "x=y=z"}};
    // Splitting "&a=1&&" at the ampersands gives four pieces, three of them empty, which leave no
    // field behind.
    QTest::newRow("empty pieces skipped") << QByteArray("&a=1&&") << Fields{{"a", "1"}};
    QTest::newRow("nothing") << QByteArray() << Fields{};
}

void TestTestHttpServer::decodeFields()
{
    QFETCH(QByteArray, encoded);
    QFETCH(Fields, fields);

    QCOMPARE(TestHttpServer::decodeFields(encoded), fields);
}

void TestTestHttpServer::requestsSplitAndJoined()
{
    // A GET and a POST cut off in its body in one write; the rest of the body once the server has
    // answered the GET, and so has read the first piece.
    m_client->write("GET /page?x=1&y=%C3%A4 HTTP/1.1\r\nHost: a\r\n\r\n"
                    "POST /form?ignored=1 HTTP/1.1\r\nHost: a\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 11\r\n\r\nname=");
    // The POST announces 11 bytes and has sent the 5 of "name=", so it must not be recorded yet.
    QTRY_COMPARE(m_server.requests().size(), 1);
    // These 6 bytes complete the announced 11.
    m_client->write("Ann&z=");
    QTRY_COMPARE(m_server.requests().size(), 2);

    const RecordedRequest get = m_server.requests().at(0);
    QCOMPARE(get.method, "GET");
    QCOMPARE(get.path, "/page");
    QCOMPARE(get.fields, Fields({{"x", "1"}, {"y", QStringLiteral("ä")}}));
    const RecordedRequest post = m_server.requests().at(1);
    QCOMPARE(post.method, "POST");
    QCOMPARE(post.path, "/form");
    QCOMPARE(post.body, "name=Ann&z=");
    // For a posted form the fields come from the body, so "ignored=1" from the address does not
    // appear here.
    QCOMPARE(post.fields, Fields({{"name", "Ann"}, {"z", ""}}));
    // Counts status lines whatever their code, which shows that both requests were answered on the
    // one connection.
    QTRY_COMPARE(m_received.count("HTTP/1.1 "), 2);
}

void TestTestHttpServer::manyRequestsOnOneConnection()
{
    // Without this page the GET half would be answered 404 and the count of 200 answers below
    // would stop at 1000.
    m_server.setPage("/form", "<p>form</p>");
    QByteArray requests;
    for (int i = 0; i < 1000; ++i) {
        // The body grows from 3 bytes for "n=0" to 5 for "n=999". A wrong length would shift the
        // start of the request that follows it.
        const QByteArray body = "n=" + QByteArray::number(i);
        requests +=
            "POST /sent HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body + "GET /form HTTP/1.1\r\n\r\n";
    }
    m_client->write(requests);
    QTRY_COMPARE(m_server.requests().size(), 2000);
    QCOMPARE(m_server.countFor("POST", "/sent"), 1000);
    // The last POST recorded holds the last number sent, so arrival order was kept.
    QCOMPARE(m_server.requestsFor("POST", "/sent").at(999).value("n"), "999");
    QTRY_COMPARE(m_received.count("HTTP/1.1 200 OK"), 2000);
}

void TestTestHttpServer::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("body");

    // Ends the headers and announces an empty body, so the request is complete as it stands.
    const QByteArray post = " HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    QTest::newRow("page") << QByteArray("GET /page?q=1 HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 200 OK")
                          << QByteArray("<p>page</p>");
    QTest::newRow("unknown path") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n")
                                  << QByteArray("HTTP/1.1 404 Not Found") << QByteArray("not found");
    // A POST to a page without a post answer of its own gets the page's content.
    QTest::newRow("post to a page") << "POST /page" + post << QByteArray("HTTP/1.1 200 OK")
                                    << QByteArray("<p>page</p>");
    QTest::newRow("post with its own answer")
        << "POST /answered" + post << QByteArray("HTTP/1.1 200 OK") << QByteArray("<p>thanks</p>");
    QTest::newRow("post elsewhere") << "POST /elsewhere" + post << QByteArray("HTTP/1.1 200 OK")
                                    << QByteArray("received");
}

void TestTestHttpServer::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, body);

    m_server.setPage("/page", "<p>page</p>");
    // The path has both a page and a post answer; the POST must get the latter.
    m_server.setPage("/answered", "<p>form</p>");
    m_server.setPostResponse("/answered", "<p>thanks</p>");
    m_client->write(request);
    // Headers and body may come in separate reads, so both are awaited before the answer is
    // judged.
    QTRY_VERIFY(m_received.contains("\r\n\r\n") && m_received.contains(body));
    QVERIFY(m_received.startsWith(statusLine));
    // Keeps browsers from answering a repeated request out of their cache, where the server would
    // not see it.
    QVERIFY(m_received.contains("Cache-Control: no-store"));
    QCOMPARE(m_server.requests().size(), 1);
}

void TestTestHttpServer::faults_data()
{
    QTest::addColumn<TestHttpServer::Fault>("fault");
    QTest::addColumn<QByteArray>("answerStart");
    QTest::addColumn<bool>("closes");

    QTest::newRow("server error") << TestHttpServer::Fault::ServerError
                                  << QByteArray("HTTP/1.1 500 Internal Server Error") << true;
    QTest::newRow("cut off") << TestHttpServer::Fault::CutOff << QByteArray("HTTP/1.1 200 OK") << true;
    QTest::newRow("endless redirect")
        << TestHttpServer::Fault::EndlessRedirect << QByteArray("HTTP/1.1 302 Found") << false;
}

void TestTestHttpServer::faults()
{
    QFETCH(TestHttpServer::Fault, fault);
    QFETCH(QByteArray, answerStart);
    QFETCH(bool, closes);

    // The path has a working page too, so its absence from the answer shows that the fault takes
    // precedence.
    m_server.setPage("/broken", "<p>page</p>");
    m_server.setFault("/broken", fault);
    m_client->write("GET /broken HTTP/1.1\r\n\r\n");
    QTRY_VERIFY(m_received.contains("\r\n\r\n"));
    QVERIFY(m_received.startsWith(answerStart));
    QVERIFY(!m_received.contains("<p>page</p>"));
    if (closes) {
        // The client does not disconnect by itself here; this state is reached when the server
        // closes.
        QTRY_COMPARE(m_client->state(), QAbstractSocket::UnconnectedState);
    } else {
        // Always somewhere new, so that no browser takes it for a loop it has seen.
        m_client->write("GET /broken?r=1 HTTP/1.1\r\n\r\n");
        // The plain address leads to r=1 and r=1 leads on to r=2, so following the redirect just
        // yields another one.
        QTRY_COMPARE(m_received.count("Location: /broken?r="), 2);
        QVERIFY(m_received.contains("Location: /broken?r=1\r\n") &&
                m_received.contains("Location: /broken?r=2\r\n"));
    }
    QCOMPARE(m_server.requests().size(), closes ? 1 : 2);
}

void TestTestHttpServer::lateAnswerHoldsBackTheNext()
{
    m_server.setPage("/late", "<p>late</p>");
    m_server.setPage("/next", "<p>next</p>");
    m_server.setDelay("/late", 400);
    QElapsedTimer clock;
    clock.start();
    m_client->write("GET /late HTTP/1.1\r\n\r\nGET /next HTTP/1.1\r\n\r\n");
    QTRY_VERIFY(m_received.contains("<p>late</p>"));
    // Just a lower bound, so a slow machine cannot fail it. The clock was started before the
    // request was written.
    QVERIFY(clock.elapsed() >= 400);
    QTRY_VERIFY(m_received.contains("<p>next</p>"));
    // HTTP/1.1 answers on one connection must follow the order of the requests, so the undelayed
    // second page has to wait for the first.
    QVERIFY(m_received.indexOf("<p>late</p>") < m_received.indexOf("<p>next</p>"));
    QCOMPARE(m_server.requests().size(), 2);
}

// Sockets and the polling need an event loop but no window system, so a plain core application is
// enough.
QTEST_GUILESS_MAIN(TestTestHttpServer)
#include "tst_TestHttpServer.moc"
