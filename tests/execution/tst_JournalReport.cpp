// The day's report of a journal, opened in the real engine as a user opens the file: a journal fixture
// of runs from quillan-run, the service and an older Quillan, one of hostile values, and the day files of
// a job's tasks beside their data file and task files.

#include "support/FileBytes.h"
#include "support/PageEvaluation.h"
#include "support/TestHttpServer.h"

#include "execution/journal/JournalReport.h"
#include "execution/journal/RunJournal.h"
#include "execution/page/EngineSetup.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

namespace {

const QDate kDay(2026, 3, 14);

/// Every request the page's engine makes, the page's own load included.
class RequestLog : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override { urls.append(info.requestUrl()); }
    QList<QUrl> urls;
};

QJsonObject run(const QString& id, const QString& script, const QString& start, const QString& end)
{
    return {{"kind", "run"},  {"run", id},    {"script", script},       {"startedBy", "quillan-run"},
            {"start", start}, {"end", end},   {"outcome", "completed"}, {"passes", 1},
            {"sent", 1},      {"refused", 0}, {"notThrough", 0},        {"faults", QJsonArray()}};
}

QJsonObject failedPass(const QString& id, const QString& start, const QString& outcome, bool formLeft,
                       const QString& record)
{
    return {{"kind", "pass"},
            {"run", id},
            {"script", "/jobs/shop orders.qls"},
            {"start", start},
            {"durationMs", 1200},
            {"pass", 1},
            {"passes", 4},
            {"dataFile", "/jobs/data.txt"},
            {"dataLine", 1},
            {"record", record},
            {"outcome", outcome},
            {"reason", "it failed: " + outcome},
            {"scriptLine", 5},
            {"address", "http://shop.example/order"},
            {"formLeft", formLeft},
            {"earlierFormLeft", false}};
}

QByteArray lineOf(const QJsonObject& line)
{
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray png(Qt::GlobalColor color)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestJournalReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void failuresStandUnderTheirRunsWithLinks();
    void runsAreMarkedAndTimedByTheirOwnClock();
    void refusedRecordsSayTheirFieldCounts();
    void recordsToSendAgainAreListedByKind();
    void filtersChooseRunsWithoutScript_data();
    void filtersChooseRunsWithoutScript();
    void hostileJournalStaysInert();
    void tasksOfAJobShowAsOne();

private:
    /// The report of `journals` for kDay, loaded from the test's server.
    bool open(const QStringList& journals);
    /// What the server was asked for since open(), the page itself aside.
    QStringList requestsBesideThePage() const;
    QVariant eval(const QString& script) { return evaluateInPage(*m_page, script); }

    TestHttpServer m_server;
    QTemporaryDir m_dir;
    RequestLog m_requests;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;
    QUrl m_reportUrl;
};

void TestJournalReport::initTestCase()
{
    QVERIFY(m_server.listen());
    m_profile = std::make_unique<QWebEngineProfile>();
    m_profile->setUrlRequestInterceptor(&m_requests);
    m_page = std::make_unique<QWebEnginePage>(m_profile.get());

    QFile picture(m_dir.filePath("2026-03-14_090105-000_shop_line2.png"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(png(Qt::green));
    picture.close();

    // quillan-run at 09:00 in a zone an hour east of UTC: a refused record, one whose answer failed and
    // one that never left the browser; the service's interval entry late that evening ten hours west,
    // which is the next day in UTC; a window run written by an older Quillan (a relative path, no
    // service mark, no error.txt); a run whose line is on the next day by its own clock; and the passes
    // of a run that a crash ended before its run line.
    QJsonObject shop =
        run("1-1", "/jobs/shop orders.qls", "2026-03-14T09:00:00.000+01:00", "2026-03-14T09:05:00.000+01:00");
    shop.insert("passes", 4);
    shop.insert("refused", 1);
    shop.insert("notThrough", 2);
    shop.insert("byService", false);
    shop.insert("errorFile", "/opt/quillan tools/error.txt");
    QJsonObject refused = failedPass("1-1", "2026-03-14T09:01:04.000+01:00", "refused", false, "ann;");
    refused.insert("dataLine", 2);
    refused.insert("recordFields", 1);
    refused.insert("fieldsNeeded", 2);
    refused.insert("picture", QFileInfo(picture).fileName());
    QJsonObject news =
        run("2-1", "/jobs/news.qls", "2026-03-14T22:30:00.000-10:00", "2026-03-14T22:31:00.000-10:00");
    news.insert("startedBy", "interval entry");
    news.insert("byService", true);
    news.insert("outcome", "ended early");
    news.insert("sent", 0);
    news.insert("refused", 1);
    QJsonObject bySite =
        failedPass("2-1", "2026-03-14T22:30:10.000-10:00", "refused by the site", true, "dee@example;");
    bySite.insert("script", "/jobs/news.qls");
    bySite.insert("dataFile", "/jobs/news.txt");
    QJsonObject crashed =
        failedPass("4-1", "2026-03-14T15:00:00.000+01:00", "did not go through", true, "eve;5;");

    QByteArray journal;
    for (const QJsonObject& line :
         {failedPass("1-1", "2026-03-14T09:00:30.000+01:00", "did not go through", false, "cy;3;"), refused,
          failedPass("1-1", "2026-03-14T09:02:00.000+01:00", "did not go through", true, "bob;2;"), shop,
          run("3-1", "relative.qls", "2026-03-14T12:00:00.000Z", "2026-03-14T12:00:05.000Z"), crashed, bySite,
          news,
          run("5-1", "/jobs/tomorrow.qls", "2026-03-15T00:30:00.000+14:00", "2026-03-15T00:31:00.000+14:00")})
        journal += lineOf(line);
    QFile file(m_dir.filePath("journal.jsonl"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(journal);
    file.close();
    QVERIFY(open({file.fileName()}));
}

bool TestJournalReport::open(const QStringList& journals)
{
    // Served from the test's site, where nothing but the page's own policy keeps it from fetching what
    // it quotes (the engine keeps a file: page from remote addresses on its own).
    const QString path = "/" + QFileInfo(journals.first()).completeBaseName() + ".html";
    m_server.setPage(path, JournalReport::html(journals, kDay));
    m_server.clear();
    m_requests.urls.clear();
    m_reportUrl = m_server.url(path);
    QSignalSpy loaded(m_page.get(), &QWebEnginePage::loadFinished);
    m_page->load(m_reportUrl);
    return loaded.wait(20000) && loaded.first().first().toBool();
}

QStringList TestJournalReport::requestsBesideThePage() const
{
    QStringList paths;
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.path != m_reportUrl.path())
            paths.append(request.path);
    }
    return paths;
}

void TestJournalReport::failuresStandUnderTheirRunsWithLinks()
{
    // Each run row's link leads to the group of its failures, which names the run's script.
    const QVariant groups = eval(R"(Array.from(document.querySelectorAll('table tr.run'), tr => {
        const link = tr.querySelector('a[href^="#"]');
        const group = link && document.getElementById(link.getAttribute('href').slice(1));
        return [tr.cells[2].textContent, group ? group.querySelectorAll('section.failure').length : 0,
                group ? group.querySelector('h3').textContent.includes(tr.cells[2].textContent) : false];
    }))");
    QCOMPARE(groups.toList().size(), 3); // the next day's run is not among them
    QCOMPARE(groups.toList().at(0).toList(), (QVariantList{"/jobs/news.qls", 1, true}));
    QCOMPARE(groups.toList().at(1).toList(), (QVariantList{"relative.qls", 0, false}));
    QCOMPARE(groups.toList().at(2).toList(), (QVariantList{"/jobs/shop orders.qls", 3, true}));
    // The crashed run's failure has a group of its own, said to be without its end.
    QVERIFY(eval(R"(Array.from(document.querySelectorAll('section.group'))
        .some(g => g.textContent.includes('did not end on this day') && g.textContent.includes('eve;5;')))")
                .toBool());
    QVERIFY(!eval("document.body.textContent.includes('tomorrow.qls')").toBool());

    // Whole paths are file: links; a relative one stays text; error.txt's folder is named and linked.
    const QStringList links =
        eval("Array.from(document.querySelectorAll('a[href^=\"file:\"]'), a => a.href)").toStringList();
    for (const char* path : {"/jobs/shop orders.qls", "/jobs/data.txt", "/opt/quillan tools"})
        QVERIFY2(links.contains(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)),
                 qPrintable(links.join(' ')));
    QVERIFY(!eval("Array.from(document.querySelectorAll('a')).some(a => a.textContent == 'relative.qls')")
                 .toBool());
    QVERIFY(
        eval(
            "document.querySelector('table tr.run:last-child').cells[10].textContent == '/opt/quillan tools'")
            .toBool());
}

void TestJournalReport::runsAreMarkedAndTimedByTheirOwnClock()
{
    const QVariant rows = eval(R"(Array.from(document.querySelectorAll('table tr.run'),
        tr => [tr.cells[0].textContent, tr.cells[3].textContent, tr.classList.contains('x-refused')]))");
    QCOMPARE(rows.toList().at(0).toList(),
             (QVariantList{"22:30:00 UTC-10:00", "interval entry (quillan-service)", true}));
    QCOMPARE(rows.toList().at(1).toList(), (QVariantList{"12:00:00 UTC", "quillan-run", false}));
    QCOMPARE(rows.toList().at(2).toList(), (QVariantList{"09:00:00 UTC+01:00", "quillan-run", true}));
}

void TestJournalReport::refusedRecordsSayTheirFieldCounts()
{
    const QVariant refused = eval(R"(Array.from(document.querySelectorAll('section.failure'))
        .filter(s => s.textContent.includes('ann;'))
        .map(s => [s.querySelector('.fields') ? s.querySelector('.fields').textContent : '',
                   s.querySelector('img') ? s.querySelector('img').naturalWidth : 0]))");
    QCOMPARE(refused.toList().size(), 1);
    QCOMPARE(refused.toList().first().toList(), (QVariantList{"it has 1 field, the script needs 2", 30}));
}

void TestJournalReport::recordsToSendAgainAreListedByKind()
{
    // Under each heading, the records of each data file in the order they were taken, as text to copy.
    const QVariant lists = eval(R"(Array.from(document.querySelectorAll('h3'))
        .filter(h => !h.closest('section'))
        .map(h => { const found = [];
                    for (let e = h.nextElementSibling; e && e.tagName != 'H3' && e.tagName != 'H2';
                         e = e.nextElementSibling)
                        e.querySelectorAll('textarea').forEach(t => found.push(t.value));
                    return [h.textContent, found]; }))");
    QCOMPARE(lists.toList().size(), 3);
    QCOMPARE(lists.toList().at(0).toList(),
             (QVariantList{"Safe to send again", QVariantList{"cy;3;\nann;"}}));
    QCOMPARE(lists.toList().at(1).toList(),
             (QVariantList{"May have arrived", QVariantList{"bob;2;\neve;5;"}}));
    QCOMPARE(lists.toList().at(2).toList(),
             (QVariantList{"Refused by the site", QVariantList{"dee@example;"}}));
}

void TestJournalReport::filtersChooseRunsWithoutScript_data()
{
    QTest::addColumn<QString>("choice");   // the label clicked
    QTest::addColumn<QStringList>("rows"); // the scripts of the run rows still shown
    QTest::addColumn<int>("failures");     // the failure sections still shown

    QTest::newRow("every script") << "every script"
                                  << QStringList{"/jobs/news.qls", "relative.qls", "/jobs/shop orders.qls"}
                                  << 5;
    QTest::newRow("one script") << "/jobs/news.qls" << QStringList{"/jobs/news.qls"} << 1;
    QTest::newRow("refused records") << "runs with refused records"
                                     << QStringList{"/jobs/news.qls", "/jobs/shop orders.qls"} << 2;
    QTest::newRow("not gone through")
        << "runs with records that did not go through" << QStringList{"/jobs/shop orders.qls"} << 3;
    QTest::newRow("not completed") << "runs that did not complete" << QStringList{"/jobs/news.qls"} << 2;
}

void TestJournalReport::filtersChooseRunsWithoutScript()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, rows);
    QFETCH(int, failures);

    // As a user clicks: the page's own script could not do it, so the style alone must.
    QVERIFY(eval("(() => { document.getElementById('s0').click(); document.getElementById('o-all').click(); "
                 "const label = Array.from(document.querySelectorAll('label')).find(l => l.textContent == '" +
                 choice + "'); return label ? (label.click(), true) : false; })()")
                .toBool());
    QCOMPARE(eval("Array.from(document.querySelectorAll('table tr.run')).filter(tr => tr.offsetParent)"
                  ".map(tr => tr.cells[2].textContent)")
                 .toStringList(),
             rows);
    QCOMPARE(
        eval("Array.from(document.querySelectorAll('section.failure')).filter(s => s.offsetParent).length")
            .toInt(),
        failures);
}

void TestJournalReport::hostileJournalStaysInert()
{
    // Values that would run a script, fetch from the test's server or break out of where they stand, in
    // every field the report quotes; and lines that are no whole text.
    const QString server = m_server.url("/").toString();
    const QString ran = "<script>document.title='ran'</script>";
    const QString breakout = "\"><img src=" + server + "img onerror=\"document.title='ran'\">";
    QJsonObject line = run("\"><script>document.title='ran'</script>", "/tmp/" + ran + ".qls",
                           "2026-03-14T10:00:00.000+01:00", "2026-03-14T10:01:00.000+01:00");
    line.insert("startedBy", "<style>@import url(" + server + "css)</style>");
    line.insert("outcome", "<link rel=stylesheet href=" + server + "css2>");
    line.insert("faults", QJsonArray{"<meta http-equiv=refresh content=\"0;url=" + server + "refresh\">"});
    line.insert("errorFile", "/tmp/<iframe src=" + server + "frame></iframe>/error.txt");
    line.insert("refused", 1);
    QJsonObject pass = failedPass(line.value("run").toString(), "2026-03-14T10:00:01.000+01:00", "refused",
                                  false, breakout + QChar(0) + "</textarea>" + ran + QString(300000, 'x'));
    pass.insert("script", "javascript:document.title='ran'");
    pass.insert("dataFile", "/tmp/\" onmouseover=\"document.title='ran'%2F%1");
    pass.insert("reason", "</p>" + ran);
    pass.insert("address", "javascript:document.title='ran'");
    pass.insert("picture", "../x.png\" onerror=\"document.title='ran'");
    pass.insert("recordFields", "<b>1</b>");
    QJsonObject lone = failedPass("7", "2026-03-14T11:00:00.000+01:00", "did not go through", true, "a");
    QFile journal(m_dir.filePath("hostile.jsonl"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write(lineOf(line) + lineOf(pass));
    // Bytes that are no UTF-8, and a lone surrogate escaped, in lines of their own.
    journal.write(R"({"kind":"pass","run":"7","script":"/tmp/)"
                  "\xff\xfe"
                  R"(.qls","start":"2026-03-14T11:00:00.000+01:00","reason":"x"})"
                  "\n");
    journal.write(lineOf(lone).replace("\"a\"", "\"\\ud800<script>document.title='ran'</script>\""));
    journal.close();

    QVERIFY(open({journal.fileName()}));
    // Any late fetch or timer of a script has had its chance.
    QTest::qWait(500);

    // The interceptor sees every load, the page's own included.
    QCOMPARE(m_requests.urls, QList<QUrl>{m_reportUrl});
    QCOMPARE(requestsBesideThePage(), QStringList());
    QCOMPARE(m_page->title(), "Quillan runs of 2026-03-14");
    QCOMPARE(eval("document.querySelectorAll('script,iframe,object,embed,img,b,meta[http-equiv=refresh],"
                  "link[rel=stylesheet],style:not(head style)').length")
                 .toInt(),
             0);
    QVERIFY(eval("Array.from(document.querySelectorAll('a')).every(a => a.protocol == 'file:' || "
                 "a.getAttribute('href').startsWith('#'))")
                .toBool());
    QVERIFY(eval("document.body.textContent.includes(\"" + ran + "\")").toBool());
    QVERIFY(eval("document.querySelector('textarea').value.includes('</textarea><script>')").toBool());

    // The policy holds for whatever gets into the page: a picture from a server is not fetched.
    eval("(() => { const probe = document.createElement('img'); probe.src = '" + server +
         "probe'; document.body.appendChild(probe); return true; })()");
    QTest::qWait(500);
    QCOMPARE(requestsBesideThePage(), QStringList());
    QCOMPARE(m_requests.urls, QList<QUrl>{m_reportUrl});
}

void TestJournalReport::tasksOfAJobShowAsOne()
{
    // A job of two tasks over orders.txt, each with a day file of its own, and a plain run of another
    // data file in the common journal. Task 0 ended; task 1 was cut short (its passes alone, its task
    // known by its file's name alone) and started again, and its file still holds two records, one of
    // which its progress record notes as settled. One record is in the data file itself.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath("orders.txt");
    QVERIFY(writeWhole(data, "late;\n"));
    const QByteArray taskBytes = "t1;\nt2;\n";
    QVERIFY(writeWhole(data + ".task-1-of-2", taskBytes));
    QVERIFY(writeWhole(data + ".task-1-of-2.quillan-progress",
                       "quillan progress 1\nread " + QByteArray::number(taskBytes.size()) + " " +
                           QCryptographicHash::hash(taskBytes, QCryptographicHash::Sha1).toHex() +
                           "\nfinish -1 0\nsettled 0\n"));
    const auto pass = [&data](const QString& id, const QString& outcome) {
        QJsonObject line = failedPass(id, "2026-03-14T09:00:00.000Z", outcome, false, "r;");
        line.insert("dataFile", data + ".task-1-of-2");
        if (outcome == "went through")
            line.remove("reason");
        return line;
    };
    QJsonObject task0 =
        run("1-1", "/jobs/shop orders.qls", "2026-03-14T09:00:00.000Z", "2026-03-14T09:09:00.000Z");
    task0.insert("task", "0/2");
    task0.insert("sent", 3);
    QJsonObject task0Pass = pass("1-1", "went through");
    task0Pass.insert("dataFile", data + ".task-0-of-2");
    QJsonObject again =
        run("3-1", "/jobs/shop orders.qls", "2026-03-14T09:05:00.000Z", "2026-03-14T09:08:00.000Z");
    again.insert("task", "1/2");
    again.insert("sent", 2);
    QJsonObject plain = run("4-1", "/jobs/other.qls", "2026-03-14T10:00:00.000Z", "2026-03-14T10:01:00.000Z");
    QJsonObject plainPass = pass("4-1", "went through");
    plainPass.insert("dataFile", "/jobs/other.txt");

    const QString journal0 = dir.filePath("2026-03-14.task-0-of-2.jsonl");
    const QString journal1 = dir.filePath("2026-03-14.task-1-of-2.jsonl");
    const QString common = dir.filePath("2026-03-14.jsonl");
    // Task 0 was killed once before its run line, with every pass of it gone through.
    QJsonObject killedPass = pass("5-1", "went through");
    killedPass.insert("dataFile", data + ".task-0-of-2");
    QVERIFY(writeWhole(journal0, lineOf(killedPass) + lineOf(task0Pass) + lineOf(task0)));
    QVERIFY(writeWhole(journal1, lineOf(pass("2-1", "went through")) + lineOf(pass("2-1", "refused")) +
                                     lineOf(pass("3-1", "went through")) + lineOf(again)));
    QVERIFY(writeWhole(common, lineOf(plainPass) + lineOf(plain)));
    QCOMPARE(JournalReport::dayFiles(dir.path(), kDay), (QStringList{common, journal0, journal1}));

    QVERIFY(open(JournalReport::dayFiles(dir.path(), kDay)));
    const QVariant tables = eval(R"(Array.from(document.querySelectorAll('table.tasks'), t =>
        Array.from(t.rows).slice(1).map(tr => Array.from(tr.cells, c => c.textContent).join('|'))))");
    // Only the job of several tasks has a table; the plain run of another data file has none.
    QCOMPARE(tables.toList().size(), 1);
    QCOMPARE(tables.toList().first().toStringList(),
             (QStringList{"0/2|2 (1 cut short)|4|0|0|0", "1/2|2 (1 cut short)|3|1|0|1", "In all|4|7|1|0|2"}));
    // The runs of every journal stand in the one table of runs.
    QCOMPARE(eval("document.querySelectorAll('table tr.run').length").toInt(), 3);
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestJournalReport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_JournalReport.moc"
