// Page inspection of a large page: 10,000 form controls in the first form and 5,000 links.
//
// Goal: the three lists (forms, fields, links) filled in under 0.5 s after the document completed,
// with the main window staying responsive. Measured twice, each over several loads of the page:
//   - the library alone, on an offscreen page: from the completed document to the lists filled;
//   - the main window, shown (offscreen platform), the address typed into its address bar: the same
//     span, and the longest time the window's event loop did not come round (a 5 ms heartbeat) from
//     the Enter until the lists were drawn.
//
//   bench_inspection [--loads N]

#include "authoring/PageInspection.h"
#include "core/SettingsStore.h"
#include "core/SystemClock.h"
#include "execution/page/AnsweringPage.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/run/BrowserSession.h"
#include "shell/CommonDialog.h"
#include "shell/FakeTrayIcon.h"
#include "shell/FileDialogSeam.h"
#include "shell/Form1.h"
#include "shell/QtMessageSeam.h"
#include "support/TestHttpServer.h"

#include "Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Controls = 10000;
constexpr int Links = 5000;

QByteArray bigPage()
{
    static const char* const types[] = {"text", "password", "checkbox", "radio", "hidden", "email"};
    QByteArray page =
        "<!DOCTYPE html><title>Large</title><form name=\"big\" action=\"/sent\" method=\"post\">\n";
    for (int i = 0; i < Controls; ++i) {
        if (i % 50 == 49)
            page += "<select name=\"s" + QByteArray::number(i) +
                    "\"><option>a</option><option>b</option></select>\n";
        else
            page += "<input type=\"" + QByteArray(types[i % 6]) + "\" name=\"field" + QByteArray::number(i) +
                    "\">\n";
    }
    page += "</form><form name=\"second\"><input name=\"x\"></form>\n";
    for (int i = 0; i < Links; ++i)
        page += "<a href=\"/page/" + QByteArray::number(i) + "\">link " + QByteArray::number(i) + "</a>\n";
    return page;
}

struct Figures
{
    QList<double> inspection; // ms, completed document to lists filled
    QList<double> stall;      // ms, longest gap of the heartbeat
};

double maximum(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

bool listsFilled(PageInspection& inspection)
{
    return inspection.fields().count() == Controls && inspection.links().count() == Links &&
           inspection.forms().count() == 2;
}

/// Times the span from the completed document to the end of page inspection's refresh: the waiter
/// calls its handlers in the order they were connected, so `started` goes before the refresh.
struct RefreshClock
{
    QElapsedTimer clock;
    double started = 0;
    double ended = 0;
};

bool measureLibrary(const QUrl& address, int loads, Figures& figures)
{
    QTemporaryDir folder;
    const SystemClock clock;
    BrowserSession session(WebEngineBrowser::createOffscreenPage(),
                           RunEnvironment{folder.path(), folder.path()}, clock);
    RefreshClock timing;
    timing.clock.start();
    QObject::connect(&session.waiter(), &PageWaiter::documentCompleted, &session,
                     [&timing] { timing.started = timing.clock.nsecsElapsed() / 1e6; });
    PageInspection inspection(session);
    QObject::connect(&session.waiter(), &PageWaiter::documentCompleted, &session,
                     [&timing] { timing.ended = timing.clock.nsecsElapsed() / 1e6; });
    for (int load = 0; load < loads; ++load) {
        if (!session.openPage(address.toString()) || !listsFilled(inspection))
            return false;
        figures.inspection.append(timing.ended - timing.started);
    }
    return true;
}

bool measureWindow(const QUrl& address, int loads, Figures& figures)
{
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath("Quillan.ini"));
    CommonDialog dialogs;
    FakeTrayIcon tray; // no tray host: the window never goes there here
    tray.available = false;
    QtMessageSeam messages;
    const SystemClock clock;
    BrowserSession session(std::make_unique<AnsweringPage>(), RunEnvironment{folder.path(), folder.path()},
                           clock);
    RefreshClock timing;
    timing.clock.start();
    QObject::connect(&session.waiter(), &PageWaiter::documentCompleted, &session,
                     [&timing] { timing.started = timing.clock.nsecsElapsed() / 1e6; });
    Form1 form(settings, dialogs, tray, messages, session);
    QObject::connect(&session.waiter(), &PageWaiter::documentCompleted, &session,
                     [&timing] { timing.ended = timing.clock.nsecsElapsed() / 1e6; });
    form.start();
    auto* addressBar = form.findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* fields = form.findChild<QListView*>(QStringLiteral("List1"));
    auto* links = form.findChild<QTreeView*>(QStringLiteral("List4"));

    for (int load = 0; load < loads; ++load) {
        double lastBeat = timing.clock.nsecsElapsed() / 1e6;
        double longestGap = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
            const double now = timing.clock.nsecsElapsed() / 1e6;
            longestGap = std::max(longestGap, now - lastBeat);
            lastBeat = now;
        });
        heartbeat.start(5);
        timing.ended = 0;
        addressBar->setText(address.toString());
        QTest::keyClick(addressBar, Qt::Key_Return);
        const bool listed = QTest::qWaitFor(
            [&] {
                return timing.ended > 0 && fields->model()->rowCount() == Controls &&
                       links->model()->rowCount() == Links;
            },
            30000);
        // The lists drawn: a grab paints the window as the screen would.
        form.grab();
        QTest::qWait(50);
        heartbeat.stop();
        if (!listed)
            return false;
        figures.inspection.append(timing.ended - timing.started);
        figures.stall.append(longestGap);
    }
    return true;
}

void report(const char* name, const Figures& figures)
{
    std::printf("%-34s inspection median %7.1f ms, max %7.1f ms", name, median(figures.inspection),
                maximum(figures.inspection));
    if (!figures.stall.isEmpty())
        std::printf("; longest stall of the window median %6.1f ms, max %6.1f ms", median(figures.stall),
                    maximum(figures.stall));
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EngineSetup::prepare();
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int at = int(arguments.indexOf(QStringLiteral("--loads")));
    const int loads = at > 0 ? std::max(1, arguments.value(at + 1).toInt()) : 7;

    TestHttpServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const QByteArray page = bigPage();
    server.setPage(QStringLiteral("/big"), page);
    const QUrl address = server.url(QStringLiteral("/big"));
    std::printf("page: %d controls, %d links, %lld bytes; %d loads each\n", Controls, Links,
                static_cast<long long>(page.size()), loads);

    Figures library;
    if (!measureLibrary(address, loads, library)) {
        std::fprintf(stderr, "the library did not list the page\n");
        return 1;
    }
    report("library, offscreen page:", library);

    Figures window;
    if (!measureWindow(address, loads, window)) {
        std::fprintf(stderr, "the window did not list the page\n");
        return 1;
    }
    report("main window, typed address:", window);

    const bool met = maximum(library.inspection) < 500 && maximum(window.inspection) < 500;
    std::printf("goal (all three lists filled in under 500 ms): %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
