// The engine floor: the throughput benchmark's loop in the smallest program that drives Qt WebEngine
// directly, to show what the engine itself costs per record. Per record: the form page is loaded;
// one script fills the three text fields, chooses the option, ticks the box and sends the form; the
// answer page completes; the form is loaded again for the next record (as the script's closing
// address line does).
//
// The page is made as the headless runner makes its own (no view, marked visible, no icons fetched)
// and the engine gets the same start-up flags, so the two differ only in how they drive the page.
// It drives it event by event, with no nested event loop and one script per record.
//
//   bench_engine_floor FORM-ADDRESS RECORDS
//
// Prints "Executed: p / n" when record p starts, as the headless runner does, then
// "Finished: x ms/record" (from the first record's start to the end of the last, start-up excluded).

#include "BenchForm.h"

#include "execution/EngineSetup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <cstdio>

namespace {

// Longest time for one step before the run is given up as hung (a dropped navigation never ends).
constexpr int StepLimitMs = 60000;

const char* const FillAndSend = R"JS(
(function (r) {
  var f = document.forms[0];
  function edited(el) {
    el.dispatchEvent(new Event('input', {bubbles: true}));
    el.dispatchEvent(new Event('change', {bubbles: true}));
  }
  ['a', 'b', 'c'].forEach(function (name) {
    var el = f.elements.namedItem(name);
    el.value = r[name];
    edited(el);
  });
  var s = f.elements.namedItem('s');
  for (var i = 0; i < s.options.length; ++i) {
    if (s.options[i].text === r.option) s.selectedIndex = i;
  }
  edited(s);
  var k = f.elements.namedItem('k');
  k.checked = true;
  edited(k);
  // Pressed as a person presses it, so that the button's name and value go with the form.
  f.elements.namedItem('x').click();
})
)JS";

QString fillAndSend(int index)
{
    const BenchForm::Record r = BenchForm::record(index);
    const QJsonObject args{{QStringLiteral("a"), r.a},
                           {QStringLiteral("b"), r.b},
                           {QStringLiteral("c"), r.c},
                           {QStringLiteral("option"), r.option}};
    return QLatin1String(FillAndSend).trimmed() + QLatin1Char('(') +
           QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) + QLatin1Char(')');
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

    const QStringList arguments = app.arguments();
    bool countOk = false;
    const int records = arguments.value(2).toInt(&countOk);
    const QUrl formUrl(arguments.value(1));
    if (arguments.size() != 3 || !countOk || records < 0 || !formUrl.isValid()) {
        std::fputs("Usage: bench_engine_floor FORM-ADDRESS RECORDS\n", stderr);
        return 64;
    }

    QWebEnginePage page;
    page.setVisible(true);
    page.settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);

    enum class Step { LoadingForm, Sending };
    Step step = Step::LoadingForm;
    int sent = 0;
    int failedLoads = 0;
    QElapsedTimer clock;

    QTimer stepLimit;
    stepLimit.setSingleShot(true);
    stepLimit.setInterval(StepLimitMs);
    QObject::connect(&stepLimit, &QTimer::timeout, &app, [&] {
        std::fprintf(stderr, "bench_engine_floor: no page completed within %d s at record %d\n",
                     StepLimitMs / 1000, sent);
        app.exit(1);
    });

    QObject::connect(&page, &QWebEnginePage::loadFinished, &app, [&](bool ok) {
        if (!ok)
            ++failedLoads;
        if (step == Step::Sending) {
            step = Step::LoadingForm;
            stepLimit.start();
            page.load(formUrl);
            return;
        }
        if (sent == records) {
            stepLimit.stop();
            const double ms = records > 0 ? double(clock.nsecsElapsed()) / 1e6 / records : 0.0;
            printLine(QByteArrayLiteral("Finished: ") + QByteArray::number(ms, 'f', 2) + " ms/record");
            app.exit(failedLoads > 0 ? 1 : 0);
            return;
        }
        if (sent == 0)
            clock.start();
        printLine("Executed: " + QByteArray::number(sent + 1) + " / " + QByteArray::number(records));
        step = Step::Sending;
        stepLimit.start();
        page.runJavaScript(fillAndSend(sent));
        ++sent;
    });

    stepLimit.start();
    page.load(formUrl);
    const int status = app.exec();
    if (failedLoads > 0)
        std::fprintf(stderr, "bench_engine_floor: %d page loads failed\n", failedLoads);
    return status;
}
