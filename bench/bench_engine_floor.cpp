// The engine floor: the throughput benchmark's loop in the smallest program that drives Qt WebEngine
// directly, to show what the engine itself costs per record. Per record: the form page is loaded;
// one script fills the three text fields, chooses the option, ticks the box and sends the form; the
// answer page completes; the form is loaded again for the next record (as the script's closing
// address line does).
//
// With PAGES above 1 that many pages share the one profile in this one process, and each record goes
// to whichever page has the form loaded and nothing to do, in the records' order: what the engine
// gives when pages overlap their waits.
//
// The pages are made by the very function that makes the headless runner's own (no view, shown to the
// engine, no icons fetched) and the engine gets the same start-up flags, so the two differ only in how
// they drive the pages. A page merely marked visible before its first load stays a hidden tab to the
// engine, which paints nothing and keeps a third of the memory: no floor for a run, whose pages must
// get the animation frames and timers that sites rely on.
// They are driven event by event, with no nested event loop and one script per record.
//
// With --by-line the engine is driven as a run must drive it: one script per line of the script (three
// fields, the option, the box, the button), each sent once the page has answered the one before, in a
// world of its own beside the page's scripts. What that costs is the engine's, not the runner's.
//
//   bench_engine_floor FORM-ADDRESS RECORDS [PAGES] [--by-line]
//
// Prints "Executed: p / n" when record p starts, as the headless runner does, then
// "Finished: x ms/record" (from the first record's start to the end of the last, start-up excluded).

#include "BenchForm.h"

#include "execution/page/AnsweringPage.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Longest time for one step before the run is given up as hung (a dropped navigation never ends).
constexpr int StepLimitMs = 60000;

// The record's six steps, as the script's lines: the three fields, the option, the box, the button.
// Steps `from` to `to` (not included) are taken.
const char* const FillAndSend = R"JS(
(function (r, from, to) {
  var f = document.forms[0];
  function edited(el) {
    el.dispatchEvent(new Event('input', {bubbles: true}));
    el.dispatchEvent(new Event('change', {bubbles: true}));
  }
  function typed(name) {
    return function () {
      var el = f.elements.namedItem(name);
      el.value = r[name];
      edited(el);
    };
  }
  var steps = [typed('a'), typed('b'), typed('c'), function () {
    var s = f.elements.namedItem('s');
    for (var i = 0; i < s.options.length; ++i) {
      if (s.options[i].text === r.option) s.selectedIndex = i;
    }
    edited(s);
  }, function () {
    var k = f.elements.namedItem('k');
    k.checked = true;
    edited(k);
  }, function () {
    // Pressed as a person presses it, so that the button's name and value go with the form.
    f.elements.namedItem('x').click();
  }];
  for (var step = from; step < to; ++step) steps[step]();
  return true;
})
)JS";
constexpr int StepCount = 6;

QString fillAndSend(int index, int from, int to)
{
    const BenchForm::Record r = BenchForm::record(index);
    const QJsonObject args{{QStringLiteral("a"), r.a},
                           {QStringLiteral("b"), r.b},
                           {QStringLiteral("c"), r.c},
                           {QStringLiteral("option"), r.option}};
    return QLatin1String(FillAndSend).trimmed() + QLatin1Char('(') +
           QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) +
           QStringLiteral(", %1, %2)").arg(from).arg(to);
}

// One step after the other, each once the page has answered the one before.
void sendByLine(QPointer<QWebEnginePage> page, int index, int step)
{
    // An answer may still come while the page goes, at the end.
    if (step == StepCount || !page)
        return;
    page->runJavaScript(fillAndSend(index, step, step + 1), QWebEngineScript::ApplicationWorld,
                        [page, index, step](const QVariant&) { sendByLine(page, index, step + 1); });
}

void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);

    QStringList arguments = app.arguments();
    const bool byLine = arguments.removeAll(QStringLiteral("--by-line")) > 0;
    bool countOk = false;
    bool pagesOk = true;
    const int records = arguments.value(2).toInt(&countOk);
    const int pageCount = arguments.size() > 3 ? arguments.value(3).toInt(&pagesOk) : 1;
    const QUrl formUrl(arguments.value(1));
    if (arguments.size() < 3 || arguments.size() > 4 || !countOk || records < 0 || !pagesOk ||
        pageCount < 1 || !formUrl.isValid()) {
        std::fputs("Usage: bench_engine_floor FORM-ADDRESS RECORDS [PAGES] [--by-line]\n", stderr);
        return 64;
    }

    enum class Step { LoadingForm, Sending, Idle };
    struct Page
    {
        std::unique_ptr<AnsweringPage> page = WebEngineBrowser::createOffscreenPage();
        Step step = Step::LoadingForm;
        QTimer stepLimit;
        int record = -1;
        bool visibilityAsked = false;
    };
    std::vector<std::unique_ptr<Page>> pages;
    int sent = 0;
    int idle = 0;
    int failedLoads = 0;
    QElapsedTimer clock;

    const auto finish = [&] {
        const double ms = records > 0 ? double(clock.nsecsElapsed()) / 1e6 / records : 0.0;
        printLine(QByteArrayLiteral("Finished: ") + QByteArray::number(ms, 'f', 2) + " ms/record");
        app.exit(failedLoads > 0 ? 1 : 0);
    };

    for (int i = 0; i < pageCount; ++i) {
        pages.push_back(std::make_unique<Page>());
        Page* const own = pages.back().get();
        own->stepLimit.setSingleShot(true);
        own->stepLimit.setInterval(StepLimitMs);
        QObject::connect(&own->stepLimit, &QTimer::timeout, &app, [&app, own, i] {
            std::fprintf(stderr,
                         "bench_engine_floor: no page completed within %d s on page %d at record %d\n",
                         StepLimitMs / 1000, i + 1, own->record + 1);
            app.exit(1);
        });
        QObject::connect(own->page.get(), &QWebEnginePage::loadFinished, &app, [&, own, i](bool ok) {
            if (!ok)
                ++failedLoads;
            if (own->step == Step::Sending) {
                own->step = Step::LoadingForm;
                own->stepLimit.start();
                own->page->load(formUrl);
                return;
            }
            if (own->step == Step::Idle)
                return;
            if (sent == records) {
                own->step = Step::Idle;
                own->stepLimit.stop();
                if (++idle == pageCount)
                    finish();
                return;
            }
            if (sent == 0)
                clock.start();
            own->record = sent++;
            printLine("Executed: " + QByteArray::number(sent) + " / " + QByteArray::number(records));
            own->step = Step::Sending;
            own->stepLimit.start();
            if (!own->visibilityAsked) {
                own->visibilityAsked = true;
                // A page the engine keeps hidden paints nothing and would make a floor too low.
                own->page->runJavaScript(
                    QStringLiteral("document.visibilityState"), [&app, i](const QVariant& state) {
                        if (state.toString() != QLatin1String("hidden"))
                            return;
                        std::fprintf(stderr, "bench_engine_floor: page %d is hidden to the engine\n", i + 1);
                        app.exit(1);
                    });
            }
            if (byLine)
                sendByLine(own->page.get(), own->record, 0);
            else
                own->page->runJavaScript(fillAndSend(own->record, 0, StepCount));
        });
        own->stepLimit.start();
        own->page->load(formUrl);
    }

    const int status = app.exec();
    if (failedLoads > 0)
        std::fprintf(stderr, "bench_engine_floor: %d page loads failed\n", failedLoads);
    return status;
}
