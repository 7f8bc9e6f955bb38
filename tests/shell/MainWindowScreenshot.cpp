// Draws the main window into a PNG for the README, with a sample page on which a script was run and a
// new script built from the page's lists through the window's own controls:
//   build/quillan-screenshot [output.png]   (default: docs/main-window.png)
// Runs under the offscreen platform, so it needs no display, and leaves the user's settings alone.

#include "PresetFileDialogSeam.h"
#include "core/SettingsStore.h"
#include "core/SystemClock.h"
#include "execution/page/AnsweringPage.h"
#include "execution/page/EngineSetup.h"
#include "execution/run/BrowserSession.h"
#include "shell/CommonDialog.h"
#include "shell/FileDialogSeam.h"
#include "shell/Form1.h"
#include "shell/QtMessageSeam.h"
#include "shell/SystemTrayIcon.h"
#include "support/RunToEnd.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

namespace {

// The form has five controls, in this order: name, email, topic, weekly and submit. The script
// written in main() uses their names and the option "Releases", and main() also relies on the
// count of five and on the row numbers, so a change here has to be carried over there.
const QByteArray SamplePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Newsletter</title>
<style>
  body { font-family: sans-serif; margin: 16px 40px; color: #222; background: #fafafa; }
  h1 { font-size: 20px; margin: 0 0 4px; }
  p { color: #555; margin-top: 0; }
  form { background: white; border: 1px solid #ccc; border-radius: 6px; padding: 8px 20px 14px; width: 420px; }
  label { display: block; margin: 8px 0 3px; font-size: 14px; }
  input[type=text], select, button { font-family: inherit; }
  input[type=text], select { width: 100%; padding: 5px; font-size: 14px; box-sizing: border-box; }
  .check { margin-top: 10px; font-size: 14px; }
  button { margin-top: 12px; padding: 6px 18px; font-size: 14px; }
</style></head>
<body>
<h1>Sign up for the newsletter</h1>
<p>Quillan fills in this form from a script, once per data record.</p>
<form name="signup" action="/thanks" method="post">
  <label for="name">Name</label><input type="text" id="name" name="name">
  <label for="email">E-mail</label><input type="text" id="email" name="email">
  <label for="topic">Topic</label>
  <select id="topic" name="topic"><option>General</option><option>Releases</option><option>Events</option></select>
  <div class="check"><input type="checkbox" id="weekly" name="weekly"> <label for="weekly" style="display:inline">Weekly digest</label></div>
  <button type="submit" name="submit">Subscribe</button>
</form>
<p><a href="/privacy">Privacy</a> &middot; <a href="/archive">Past issues</a> &middot; <a href="/contact">Contact</a></p>
</body></html>
)";

/// Handles events until `done` holds or the time is up.
template <typename Condition> bool waitFor(Condition done, int milliseconds)
{
    // The condition is tested before the deadline, so it is checked at least once and also once
    // more after the last pause.
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each round runs a local event loop for 50 ms. The page and the window make progress only
        // while events are handled, so a plain sleep would wait in vain.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The row has to be in view: visualRect() gives its place in viewport coordinates, which is why
// the events go to the viewport and not to the view itself.
void doubleClickRow(QAbstractItemView* view, int row)
{
    const QRect place = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, place.center());
}

// Tells a drawn page from a blank one by looking for a pixel that differs from the top left
// corner. Every fourth pixel of every fourth row is enough for that. The image must not be empty,
// as pixel (0, 0) is read first.
bool showsContent(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace

// Returns 0 only once the picture is saved; each step that fails ends the program with 1 and a
// line on stderr.
int main(int argc, char* argv[])
{
    // Has to come before QApplication, which chooses its platform when it is built. A value set by
    // the user is overwritten.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral(QUILLAN_SOURCE_DIR "/docs/main-window.png");

    // Declared ahead of everything that keeps files in it, so it is destroyed last and the folder
    // is deleted after the window, the session and the settings are gone.
    QTemporaryDir work;
    TestHttpServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    server.setPage(QStringLiteral("/signup"), SamplePage);

    const QString script = work.filePath(QStringLiteral("signup.qls"));
    {
        // The inner block ends the stream and then the file, so the whole script is on disk before
        // the run reads it.
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the sample script\n");
            return 1;
        }
        QTextStream out(&file);
        // The first line is the address; each further line gives form, type, field and value.
        // There is no line for the submit button, so the filled-in form is what the picture shows.
        out << server.url(QStringLiteral("/signup")).toString() << "\r\n"
            << "signup;text;name;=Jane Doe\r\n"
            << "signup;text;email;=jane@example.org\r\n"
            << "signup;select-one;topic;=Releases\r\n"
            << "signup;checkbox;weekly;=true\r\n";
    }

    SettingsStore settings(work.filePath(QStringLiteral("Quillan.ini")));
    auto fileDialog = std::make_unique<PresetFileDialogSeam>();
    // The answer is set first because the pointer is null once it has been moved into the
    // CommonDialog.
    fileDialog->answerNext({QStringLiteral("/home/jane/newsletter/people.csv")});
    CommonDialog dialogs(std::move(fileDialog));
    SystemTrayIcon tray;
    QtMessageSeam messages;
    // Its journal and any "error.txt" stay in the scratch folder, away from the user's own.
    const SystemClock clock;
    BrowserSession session(std::make_unique<AnsweringPage>(), RunEnvironment{work.path(), work.path()},
                           clock);
    // Built after the objects it is given, so it is destroyed before them.
    Form1 form(settings, dialogs, tray, messages, session);
    form.start();
    const RunResult result = runToEnd(session, RunRequest{script});
    if (result.outcome != RunOutcome::Completed) {
        std::fprintf(stderr, "the sample script did not run\n");
        return 1;
    }

    // A new script from the page's lists: its address, the data file, three fields and the button.
    auto* fields = form.findChild<QListView*>(QStringLiteral("List1"));
    // Five rows stand for the five controls of the sample page. The rows clicked below are valid
    // only once all of them are listed.
    if (!waitFor([fields] { return fields->model()->rowCount() == 5; }, 5000)) {
        std::fprintf(stderr, "the page's fields were not listed\n");
        return 1;
    }
    form.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    // Rows 0, 1, 2 and 4 are name, email, topic and the button. Row 3, the check box, is left out
    // of the new script and only made the current row afterwards.
    for (const int row : {0, 1, 2, 4})
        doubleClickRow(fields, row);
    fields->setCurrentIndex(fields->model()->index(3, 0));

    // The page is complete; wait until the engine has drawn it and the picture has settled.
    auto* view = form.findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    QImage last;
    // Settled means that two grabs in a row are equal and not of a single colour. The first grab
    // is compared with an empty image and so never passes, and a page still blank fails
    // showsContent() however often it repeats.
    const bool settled = waitFor(
        [&] {
            const QImage now = view->grab().toImage();
            const bool same = showsContent(now) && now == last;
            // Kept after every grab, so the next round compares with the newest picture and not
            // with the first.
            last = now;
            return same;
        },
        20000);
    if (!settled) {
        std::fprintf(stderr, "the page was not drawn in time\n");
        return 1;
    }

    // Creates missing parent folders, since save() does not. The picture format follows from the
    // ending of the output name.
    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!form.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(output)));
    return 0;
}
