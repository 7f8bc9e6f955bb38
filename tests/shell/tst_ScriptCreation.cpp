// The script-creation area wired through the main window: the real engine offscreen, the tests' HTTP
// server, real files; the file dialogs and the tray host are stood in for.

#include "TestProgram.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "support/RunToEnd.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWebEnginePage>

namespace {

using Fields = QList<QPair<QString, QString>>;

// The tests count on the order of these controls: four fields, with the select in row 2 of the
// field list, and then two links. The options carry no value attribute, so the browser submits
// their text, such as "B".
const QByteArray FormPage = R"(<!DOCTYPE html><form action="/sent" method="post">
<input type="text" name="user"><input type="password" name="pw">
<select name="lang"><option>A</option><option>B</option><option>C</option></select>
<input type="submit" name="go" value="Go"></form><a href="/one">one</a> <a href="/two">two</a>)";

// Has two fields, and its form goes to the address that initTestCase() registers as stalled, so
// whatever sends it is left waiting until the page timeout.
const QByteArray Stalling = R"(<!DOCTYPE html><form action="/stalled" method="post"><input name="t">
<input type="submit" name="go"></form>)";

/// The program with its main window, started.
struct Window : TestProgram
{
    // Reads SettingsFile::path() at construction, so a Window may only be made after init() has
    // pointed that path at the current test's folder.
    Window() : TestProgram(SettingsFile::path()) { form.start(); }

    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QStringList script() const { return listRows(control<QListView>("List3")); }

    // Goes to the viewport because visualRect() gives viewport coordinates. The row has to exist,
    // since an invalid index yields an empty rectangle and the clicks would miss the entry.
    void doubleClick(const char* list, int row) const
    {
        auto* view = control<QAbstractItemView>(list);
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        // An item view takes a double click only on the item it last saw pressed, so a plain click
        // on the same point goes first. That click also makes the row current, which
        // editingTheScriptList() builds on.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

// Qt Test finds the private slots by itself: initTestCase() runs once, init() before every test
// and every data row, and a slot ending in _data supplies the rows for its namesake. Each test
// builds its own Window, so only the server and the folder member are shared.
class TestScriptCreation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void captionsTipsAndColumns();
    void addressBarOpensAndListsThePage();
    void scriptBuiltThroughTheWindowSendsItsRecord();
    void autoGenerateThroughTheWindow_data();
    void autoGenerateThroughTheWindow();
    void runAndWalkTakeTurnsWithThePage();
    void editingTheScriptList();
    void rightButtonOffersAListsOptions();
    void listsScrollSideways();
    void fileFailuresAreShown_data();
    void fileFailuresAreShown();

private:
    QString url(const QString& path) const { return m_server.url(path).toString(); }

    // Shared by all tests. Its pages are registered once, in initTestCase(), and have to outlast
    // the clear() that init() makes before each test.
    TestHttpServer m_server;
    // Replaced in init(). Assigning the new folder destroys the previous QTemporaryDir, which
    // removes that folder with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScriptCreation::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/form", FormPage);
    m_server.setPage("/stalling", Stalling);
    m_server.setStalled("/stalled");
}

void TestScriptCreation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A fresh folder means a fresh settings file, so no test starts with what an earlier one
    // stored.
    SettingsFile::path() = m_dir->filePath("Quillan.ini");
    m_server.clear();
}

void TestScriptCreation::captionsTipsAndColumns()
{
    Window window;
    // Reads the palette the widget ends up with, including what it inherits from its parents, so
    // the check holds wherever the colour was set.
    const auto captionColour = [&window](const char* name) {
        return window.control<QWidget>(name)->palette().color(QPalette::WindowText);
    };
    for (const char* name : {"Frame3", "Label5", "Label3", "Label9", "Label4", "Label8", "Label12"})
        QCOMPARE(captionColour(name), QColor(0xFF, 0, 0));
    for (const char* name : {"Label2", "Label1", "Check1", "Frame2", "Label7"})
        QCOMPARE(captionColour(name), QColor(Qt::black));

    QCOMPARE(window.button("Command6")->toolTip(), QStringLiteral("Move listitem up"));
    QCOMPARE(window.button("Command7")->toolTip(), QStringLiteral("Move listitem down"));
    QCOMPARE(window.button("Command8")->toolTip(), QStringLiteral("Clear script list"));
    QVERIFY(!window.button("Command6")->icon().isNull() && !window.button("Command7")->icon().isNull());
    auto* count = window.control<QLineEdit>("Text5");
    QCOMPARE(count->toolTip(),
             QStringLiteral("Please enter the number how much forms are before the form you submit"));
    // alignment() also holds the vertical flag, so the horizontal part is masked out first:
    // AlignHCenter with AlignVCenter is 0x84, and masked with 0x1f it leaves 0x04, which is
    // AlignHCenter.
    QCOMPARE(count->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(window.control<QLineEdit>("Text2")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    const QAbstractItemModel* links = window.control<QTreeView>("List4")->model();
    QCOMPARE(links->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Link"));
    QCOMPARE(links->headerData(1, Qt::Horizontal).toString(), QStringLiteral("nr"));
}

void TestScriptCreation::addressBarOpensAndListsThePage()
{
    Window window;
    // The leading space is deliberate: the address box must show the address without it
    // afterwards, as the check of Text1 below demands.
    QVERIFY(window.openPage(" " + url("/form"), 4));

    QCOMPARE(listRows(window.control<QListView>("List1")),
             QStringList({";text;user;", ";password;pw;", ";select-one;lang;", ";submit;go;"}));
    // One row with empty text, which is not the same as a list without rows.
    QCOMPARE(listRows(window.control<QListView>("List2")), QStringList({""}));
    QCOMPARE(listRows(window.control<QTreeView>("List4")), QStringList({url("/one"), url("/two")}));
    QCOMPARE(window.control<QLineEdit>("Text1")->text(), url("/form"));
    QCOMPARE(window.control<QLineEdit>("Text3")->text(), url("/form"));

    // Both the address bar and the separator box select their whole text when they get the focus.
    for (const char* name : {"Text1", "Text2"}) {
        auto* edit = window.control<QLineEdit>(name);
        // Clears any selection left from before, so that the text found selected below can only
        // come from the new focus.
        edit->deselect();
        // Focus has to be elsewhere first: setFocus() on a widget that already has it brings no
        // focus event, and nothing would be selected.
        window.control<QLineEdit>("Text4")->setFocus();
        edit->setFocus();
        QTRY_COMPARE(edit->selectedText(), edit->text());
    }
    QCOMPARE(window.control<QLineEdit>("Text2")->maxLength(), 1);
}

void TestScriptCreation::scriptBuiltThroughTheWindowSendsItsRecord()
{
    Window window;
    QVERIFY(window.openPage(url("/form"), 4));
    const QString data = m_dir->filePath("people.txt");
    const QString script = m_dir->filePath("people.qls");
    // Answers are used up in order, one for each dialog, so these four must match the order of the
    // clicks below: link, generate, save, run.
    window.fileDialog->answerNext({data, m_dir->filePath("other.txt")}); // two chosen: the first counts
    window.fileDialog->answerNext({data});
    window.fileDialog->answerNext({script});
    window.fileDialog->answerNext({script});
    // Made before the run starts, because a spy counts only the signals sent while it exists.
    QSignalSpy ended(&window.form.runner(), &ScriptRunner::runEnded);

    window.button("Command2")->click(); // "Add": the address from "Url:"
    // people.txt does not exist yet at this point. Linking it only adds the use{...} line, and
    // "Generate data file" writes the file later.
    window.button("Command1")->click(); // "Link file"
    for (int row = 0; row < 4; ++row)
        window.doubleClick("List1", row);
    window.button("Command11")->click(); // "Generate data file"
    window.button("Command5")->click();  // "Save script"
    window.button("Command3")->click();  // "Run script"
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);

    // The fields get {0}, {1} and {2} in the order they were double-clicked, while the submit
    // button gets no placeholder and so takes no column of the data file.
    const QStringList lines = {url("/form"),        "use{" + data + "|;}",   ";text;user;={0}",
                               ";password;pw;={1}", ";select-one;lang;={2}", ";submit;go;"};
    QCOMPARE(window.script(), lines);
    QCOMPARE(readAllOf(script), (lines.join("\r\n") + "\r\n").toUtf8());
    // One sample record: a text or password field gets its own name as value, the select gets a
    // number. In the run, {2} becomes 1, which picks the second option counting from 0, so "B" is
    // what the server receives.
    QCOMPARE(readAllOf(data), QByteArray("user;pw;1;\r\n"));
    const QList<RecordedRequest> sent = m_server.requestsFor("POST", "/sent");
    // A failed QCOMPARE leaves the test, so first() below is not reached with an empty list.
    QCOMPARE(sent.size(), 1);
    // The picked button is the one pressed.
    QCOMPARE(sent.first().fields, Fields({{"user", "user"}, {"pw", "pw"}, {"lang", "B"}, {"go", "Go"}}));

    // Each dialog as its button asks for it, over the main window.
    const QList<FileDialogSetup>& asked = window.fileDialog->asked;
    QCOMPARE(asked.size(), 4);
    // In the order of the clicks. The last number is an index into the filters, counted from 0, so
    // "Link file" starts with "Text Files (*.txt)" selected.
    const QList<std::tuple<FileDialogSetup::Kind, QString, QStringList, int>> expected = {
        {FileDialogSetup::Kind::Open,
         "Open",
         {"All Files (*)", "Text Files (*.txt)", "CSV Files (*.csv)"},
         1},
        {FileDialogSetup::Kind::Save, "Save", {"All Files (*)"}, 0},
        {FileDialogSetup::Kind::Save, "Save", {"Quillan Script (*.qls)"}, 0},
        {FileDialogSetup::Kind::Open, "Open", {"Quillan Script (*.qls)"}, 0}};
    for (int i = 0; i < asked.size(); ++i) {
        QCOMPARE(asked.at(i).kind, std::get<0>(expected.at(i)));
        QCOMPARE(asked.at(i).title, std::get<1>(expected.at(i)));
        QCOMPARE(asked.at(i).nameFilters, std::get<2>(expected.at(i)));
        QCOMPARE(asked.at(i).selectedFilter, std::get<3>(expected.at(i)));
        QCOMPARE(asked.at(i).owner.data(), &window.form);
    }
    // "Link file" and "Generate data file" leave the default extension as the request before them had it.
    QCOMPARE(asked.at(0).defaultSuffix, QString());
    QCOMPARE(asked.at(1).defaultSuffix, QString());
    QCOMPARE(asked.at(2).defaultSuffix, QStringLiteral("qls"));
}

void TestScriptCreation::autoGenerateThroughTheWindow_data()
{
    QTest::addColumn<QString>("formsBeforeSubmit");
    QTest::addColumn<QString>("shown"); // in the box afterwards
    QTest::addColumn<bool>("generates");

    QTest::newRow("empty counts as 0") << ""
                                       << "0" << true;
    QTest::newRow("0") << "0"
                       << "0" << true;
    // Text that is no number stays in the box as typed and stops the command before a dialog
    // opens, so the prepared answer goes unused.
    QTest::newRow("not a number") << "abc"
                                  << "abc" << false;
}

void TestScriptCreation::autoGenerateThroughTheWindow()
{
    QFETCH(QString, formsBeforeSubmit);
    QFETCH(QString, shown);
    QFETCH(bool, generates);

    Window window;
    QVERIFY(window.openPage(url("/form"), 4));
    const QString data = m_dir->filePath("sample.txt");
    window.fileDialog->answerNext({data});
    // Stands for an extension left by an earlier request. The dialog must still carry it, as
    // "before" without the "*.", which shows that this command sets none of its own.
    window.dialogs.request().DefaultExt = "*.before";
    auto* count = window.control<QLineEdit>("Text5");
    count->setText(formsBeforeSubmit);

    // The checks below follow without waiting, so click() must return only when the whole walk is
    // over and its files are written.
    window.button("Command16")->click();

    QCOMPARE(count->text(), shown);
    QCOMPARE(window.fileDialog->asked.size(), generates ? 1 : 0);
    if (!generates) {
        QVERIFY(!QFile::exists(data));
        return;
    }
    const FileDialogSetup& setup = window.fileDialog->asked.first();
    QCOMPARE(setup.kind, FileDialogSetup::Kind::Save);
    QCOMPARE(setup.title, QStringLiteral("Speichern des Datendatei ..."));
    QCOMPARE(setup.nameFilters, QStringList({"All Files (*)"}));
    QCOMPARE(setup.defaultSuffix, QStringLiteral("before"));
    QCOMPARE(setup.owner.data(), &window.form);
    // Here the select's value is the option's text, "B", where "Generate data file" writes a
    // number.
    QCOMPARE(readAllOf(data), QByteArray("user;pw;B;\r\n"));
    // The script lies beside the data file under its full name plus ".qls", here sample.txt.qls,
    // and refers to the data by bare file name instead of the full path.
    QVERIFY(readAllOf(data + ".qls").startsWith((url("/form") + "\r\nuse{sample.txt|;}\r\n").toUtf8()));
}

void TestScriptCreation::runAndWalkTakeTurnsWithThePage()
{
    Window window;
    // The walk below waits for an answer that never comes, so this limit decides how long the test
    // takes.
    window.session.setPageTimeoutSeconds(1);
    QPushButton* run = window.button("Command3");
    QPushButton* generate = window.button("Command16");
    // Both flags start as true, so they can only turn false if a request arrives while the buttons
    // are disabled.
    bool runEnabled = true;
    bool generateEnabled = true;
    // Samples the buttons at the moment the server gets a request, which is in the middle of a
    // walk or run. Opening a page triggers it too, and each request overwrites the last, so the
    // checks see the state at the latest one.
    connect(&m_server, &TestHttpServer::requestReceived, this, [&] {
        runEnabled = run->isEnabled();
        generateEnabled = generate->isEnabled();
    });

    // During a walk: the form is sent to an address that never answers.
    QVERIFY(window.openPage(url("/stalling"), 2));
    // Says that one form comes before the wanted one, so the walk has to send this page's form to
    // get further.
    window.control<QLineEdit>("Text5")->setText("1");
    generate->click();
    QVERIFY(!runEnabled);
    QVERIFY(!generateEnabled);
    // The buttons must come back even though the walk ended without its next page.
    QVERIFY(run->isEnabled() && generate->isEnabled());

    // During a run.
    const QString script = m_dir->filePath("job.qls");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(url("/form").toUtf8() + "\r\n");
    file.close();
    // The walk left both flags false. Without this reset the checks after the run would pass even
    // if the run disabled nothing.
    runEnabled = generateEnabled = true;
    // Started through the session and not with the button, so the window has to follow the
    // session's state to disable its buttons.
    QCOMPARE(runToEnd(window.session, RunRequest{script}).outcome, RunOutcome::Completed);
    QVERIFY(!runEnabled);
    QVERIFY(!generateEnabled);
    QVERIFY(run->isEnabled() && generate->isEnabled());
    // The lambda refers to local variables, while the server and the test object live on. Left
    // connected, a request in a later test would write to variables that no longer exist.
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);
}

void TestScriptCreation::editingTheScriptList()
{
    Window window;
    auto* value = window.control<QComboBox>("Combo1");
    auto* list = window.control<QListView>("List3");
    auto* urlBox = window.control<QLineEdit>("Text3");
    QCOMPARE(value->count(), 2);
    QCOMPARE(value->itemText(0), QStringLiteral("{0}"));
    QCOMPARE(value->itemText(1), QStringLiteral("{randomnum->10000}"));
    QCOMPARE(value->currentText(), QString());
    QVERIFY(window.control<QCheckBox>("Check1")->isChecked());

    // Typed lines, Enter in "Url:" as well as "Add".
    urlBox->setText(";text;a;");
    QTest::keyClick(urlBox, Qt::Key_Return);
    urlBox->setText(";text;b;=old");
    window.button("Command2")->click();
    QCOMPARE(window.script(), QStringList({";text;a;", ";text;b;=old"}));

    // Enter in the value box sets the selected entry's value; opening an entry takes its value back.
    list->setCurrentIndex(list->model()->index(0, 0));
    // Typing into the box changes no entry by itself; Enter, sent to the combo box's inner line
    // edit, is what applies the text to the current row.
    value->setEditText("abc");
    QTest::keyClick(value->lineEdit(), Qt::Key_Return);
    QCOMPARE(window.script(), QStringList({";text;a;=abc", ";text;b;=old"}));
    QCOMPARE(value->count(), 2); // the typed value did not join the list
    window.doubleClick("List3", 1);
    QCOMPARE(value->currentText(), QStringLiteral("old"));

    // Moves, Delete, "Clear".
    window.button("Command6")->click();
    QCOMPARE(window.script(), QStringList({";text;b;=old", ";text;a;=abc"}));
    // No row is picked again between these steps. The double click left ";text;b;=old" current,
    // and the selection travels with it: up to row 0, back down to row 1, and then Delete removes
    // that same entry.
    window.button("Command7")->click();
    QCOMPARE(window.script(), QStringList({";text;a;=abc", ";text;b;=old"}));
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(window.script(), QStringList({";text;a;=abc"}));
    window.button("Command8")->click();
    QCOMPARE(window.script(), QStringList());

    // "Open script" appends a file's lines.
    const QString path = m_dir->filePath("old.qls");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three line ends make three entries. The empty last line is kept as an entry of its own, and
    // the final line end adds no fourth.
    file.write("http://x/\r\n;text;q;={0}\r\n\r\n");
    file.close();
    // Two files are chosen, but only the first one is read, since nothing of second.qls, which
    // does not even exist, may turn up or fail.
    window.fileDialog->answerNext({path, m_dir->filePath("second.qls")});
    // Puts an entry in the list beforehand, so the result tells appending from replacing.
    urlBox->setText("first");
    window.button("Command2")->click();
    window.button("Command9")->click();
    QCOMPARE(window.script(), QStringList({"first", "http://x/", ";text;q;={0}", ""}));
    QCOMPARE(window.fileDialog->asked.last().title, QStringLiteral("Open"));
    QCOMPARE(window.fileDialog->asked.last().nameFilters, QStringList({"Quillan Script (*.qls)"}));
}

void TestScriptCreation::rightButtonOffersAListsOptions()
{
    Window window;
    QVERIFY(window.openPage(url("/form"), 4));
    auto* fields = window.control<QListView>("List1");
    // Row 2 is the select, the field of FormPage that has options to offer.
    const QPoint at = fields->visualRect(fields->model()->index(2, 0)).center();
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, at);
    QStringList offered;
    // The person at the menu chooses its second entry once it is shown.
    QTimer person;
    // The menu holds up the code that opened it until a choice is made, so the choice has to come
    // from a timer that fires meanwhile. A tick that finds no visible menu does nothing, and the
    // next one tries again.
    connect(&person, &QTimer::timeout, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (!menu || !menu->isVisible())
                continue;
            // Stopped before the key press, so that no further tick chooses a second time.
            person.stop();
            for (const QAction* action : menu->actions())
                offered.append(action->text());
            // Entry 1, counted from 0, is "B", which ends up as the value in the script line
            // checked at the end.
            menu->setActiveAction(menu->actions().at(1));
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    person.start(10);

    QContextMenuEvent press(QContextMenuEvent::Mouse, at, fields->viewport()->mapToGlobal(at));
    // Returns only after the menu has closed, so both results can be compared at once.
    QApplication::sendEvent(fields->viewport(), &press);

    QCOMPARE(offered, QStringList({"A", "B", "C"}));
    QCOMPARE(window.script(), QStringList({";select-one;lang;=B"}));
}

void TestScriptCreation::listsScrollSideways()
{
    Window window;
    QVERIFY(window.openPage(url("/form"), 4));
    window.button("Command2")->click();

    // However short or long their entries, the lists scroll over as many pixels as they were given.
    const QList<QPair<const char*, int>> extents{{"List3", 2000}, {"List1", 1000}, {"List2", 1000}};
    for (const auto& [name, pixels] : extents) {
        auto* list = window.control<QListView>(name);
        // A scroll bar's maximum is the content's width less the visible part, so adding the
        // viewport's width gives the full extent: a viewport 300 wide in a list of 2000 has a
        // maximum of 1700. It is retried because the layout may settle later.
        QTRY_COMPARE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), pixels);
    }
}

void TestScriptCreation::fileFailuresAreShown_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("chosen"); // in the folder made read-only, or a folder where a file is read
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QString>("box"); // %1: the chosen path; what follows is why

    QTest::newRow("Save script") << "Command5"
                                 << "job.qls" << true << "The script cannot be written: %1: ";
    QTest::newRow("Generate data file") << "Command11"
                                        << "data.txt" << true << "The data file cannot be written: %1: ";
    QTest::newRow("Auto Generate Script") << "Command16"
                                          << "sample.txt" << true << "The data file cannot be written: %1: ";
    // Opening a folder as a file fails whatever the permissions, so the reading rows need no lock
    // and also work for root.
    QTest::newRow("Open script") << "Command9"
                                 << "folder" << false << "The script cannot be read: %1: ";
    QTest::newRow("Link file") << "Command1"
                               << "folder" << false << "The data file cannot be read: %1: ";
}

void TestScriptCreation::fileFailuresAreShown()
{
    QFETCH(QString, button);
    QFETCH(QString, chosen);
    QFETCH(bool, writes);
    QFETCH(QString, box);
    ReadOnlyFolder folder(m_dir->filePath("readonly"));
    // Made before the lock, since nothing can be created in the folder afterwards.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("folder")));
    if (writes) {
        // Root is not bound by folder permissions, so without a lock that holds, the write would
        // succeed and there would be no failure to show.
        if (!folder.canLock())
            QSKIP("root writes into any folder whose permissions forbid it, and no file system could be "
                  "mounted");
        QVERIFY(folder.lock());
    }
    const QString path = QDir(folder.path()).filePath(chosen);
    Window window;
    QVERIFY(window.openPage(url("/form"), 4));
    window.control<QLineEdit>("Text3")->setText(url("/form"));
    window.button("Command2")->click(); // "Add": a script of one line
    window.fileDialog->answerNext({path});

    window.button(qPrintable(button))->click();

    // Exactly one message is expected; the check also keeps first() below from being called on an
    // empty list.
    QCOMPARE(window.messages.shown.size(), 1);
    const CapturingMessageSeam::Message& shown = window.messages.shown.first();
    // The box is titled with the caption of the button that was pressed, so the window's own text
    // is compared instead of a copy of it.
    QCOMPARE(shown.title, window.button(qPrintable(button))->text());
    QCOMPARE(shown.owner.data(), &window.form);
    QVERIFY2(shown.text.startsWith(box.arg(path)), qPrintable(shown.text));
    QVERIFY(shown.text.size() > box.arg(path).size()); // and why
    // A failed command must leave the script as it was: neither "Open script" nor "Link file" may
    // add a line for a file that could not be read.
    QCOMPARE(window.script(), QStringList{url("/form")});
    // A failed write must not leave an empty or partial file behind. Only files are listed,
    // because the subfolder made above is still there.
    if (writes)
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

int main(int argc, char* argv[])
{
    // Qt WebEngine needs its setup done before the application object exists, so this call stays
    // first.
    EngineSetup::prepare();
    QApplication app(argc, argv);
    // QSettings and QStandardPaths derive their default locations from these two names, so they
    // are set before any Window is made.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    // Declared after the application, so the server inside it is destroyed while the application
    // still exists.
    TestScriptCreation test;
    // The result is the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScriptCreation.moc"
