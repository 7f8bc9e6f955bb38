// The windows without a mouse and through a screen reader: the names that Qt's accessibility interfaces
// give each control, Tab through the main window and out of its page, and the lists' double-click and
// right-click on keys. The real engine offscreen and the tests' HTTP server.

#include "TestProgram.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>

namespace {

// The order of the elements is part of the tests: `user` is field row 0, `lang` is row 1, and the
// link to /two is link row 1. The options A and B are the menu entries that
// `keysOpenAFieldsOptions` expects. Moving or adding an element here shifts the expected script
// lines.
const QByteArray FormPage = R"(<!DOCTYPE html><form action="/sent" method="post">
<input type="text" name="user"><select name="lang"><option>A</option><option>B</option></select>
<input type="submit" name="go" value="Go"></form><a href="/one">one</a> <a href="/two">two</a>)";

// An empty string stands both for a control without an accessibility interface and for one without
// a name, so callers need only one check. Qt owns the interface; it must not be deleted here.
QString accessibleName(QWidget* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QString();
}

/// The caption that assistive tools relate to `control` as its label; empty when none.
QString labelOf(QWidget* control)
{
    // The relation is used because a caption can be tied to a control without becoming its name.
    // Only the first related label counts.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    const auto labels = face ? face->relations(QAccessible::Label)
                             : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

/// The program with both windows, the main one shown and active.
struct Window : TestProgram
{
    // The settings path is read at construction, so `init()` must have set it before a Window is
    // built. Activation is only requested here; tests that press keys first wait with
    // `qWaitForWindowActive`, since focus is not dependable before then.
    Window() : TestProgram(SettingsFile::path())
    {
        addScheduleWindow();
        form.start();
        form.activateWindow();
    }

    // Reads the rows of the list anew at each call. Tests compare the whole result, so a line
    // entered twice fails just as a missing one does.
    QStringList script() { return listRows(ownControl<QListView>(&form, QStringLiteral("List3"))); }
};

/// The control that has the keyboard's focus, the page counting as its view.
QWidget* focused(QWebEngineView* page)
{
    // A web view hands the focus to a widget inside itself, so comparing the focus widget with the
    // view directly would miss it. The result is null when nothing has the focus.
    QWidget* widget = QApplication::focusWidget();
    return widget && page->isAncestorOf(widget) ? page : widget;
}

} // namespace

// Qt Test runs the private slots as tests: `initTestCase` once, `init` before every test and every
// data row, and a slot ending in `_data` to supply the rows of its namesake. A new test needs only
// a new slot.
class TestKeyboardAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void controlsAreNamedByTheirCaptions_data();
    void controlsAreNamedByTheirCaptions();
    void everyControlHasAName();
    void tabReachesEveryButtonAndLeavesThePage();
    void addressBarKeysLeaveThePage_data();
    void addressBarKeysLeaveThePage();
    void keysPickAListEntry_data();
    void keysPickAListEntry();
    void keysOpenAFieldsOptions_data();
    void keysOpenAFieldsOptions();

private:
    QString url(const QString& path) const { return m_server.url(path).toString(); }

    // One server for the whole run, so the form page is registered once.
    TestHttpServer m_server;
    // Held by pointer so that `init()` can replace it: assigning a new directory deletes the
    // previous one with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestKeyboardAccess::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/form", FormPage);
}

void TestKeyboardAccess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // `path()` gives a reference, so this assignment redirects the settings for each Window built
    // afterwards. Every test thus begins without the settings an earlier one may have stored.
    SettingsFile::path() = m_dir->filePath("Quillan.ini");
    m_server.clear();
}

void TestKeyboardAccess::controlsAreNamedByTheirCaptions_data()
{
    QTest::addColumn<bool>("scheduleWindow");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    // Names are compared letter for letter, spelling and full stops included, so a changed caption
    // needs its row changed too. Combo boxes are left out, as their caption is a relation and is
    // checked in `everyControlHasAName`.
    const QList<std::tuple<bool, const char*, const char*>> named = {
        {false, "Text1", "Address"},
        {false, "List2", "Forms"},
        {false, "List4", "Links"},
        {false, "List1", "Items"},
        {false, "List3", "Script"},
        {false, "Text3", "Url"},
        {false, "Text2", "Separator"},
        {false, "Text4", "Form Nr."},
        {false, "Text5", "Forms befor submit."},
        {false, "Command6", "Move listitem up"},
        {false, "Command7", "Move listitem down"},
        {false, "Command3", "Run script"},
        {true, "Text2", "Script path"},
        {true, "Text3", "Interval / min."},
        {true, "Text4", "Data records"},
        {true, "List1", "Interval"},
        {true, "List2", "Hotfolder"},
    };
    // The window is part of the row's tag because names such as Text2 and List1 occur in both
    // windows with different captions.
    for (const auto& [schedule, control, name] : named)
        QTest::addRow("%s %s", schedule ? "Form2" : "Form1", control) << schedule << control << name;
}

void TestKeyboardAccess::controlsAreNamedByTheirCaptions()
{
    QFETCH(bool, scheduleWindow);
    QFETCH(QString, control);
    QFETCH(QString, name);
    Window window;
    // The cast gives both branches one pointer type, which the conditional operator needs.
    QWidget* owner = scheduleWindow ? static_cast<QWidget*>(window.schedule) : &window.form;
    QWidget* widget = ownControl<QWidget>(owner, control);
    QVERIFY(widget);

    QCOMPARE(accessibleName(widget), name);
}

void TestKeyboardAccess::everyControlHasAName()
{
    Window window;
    for (QWidget* owner : {static_cast<QWidget*>(&window.form), static_cast<QWidget*>(window.schedule)}) {
        // The search goes down through all descendants, so the comparison with `window()` is what
        // drops controls that belong to another window. Those that cannot take the focus, such as
        // plain captions, are skipped too.
        for (QWidget* control : owner->findChildren<QWidget*>()) {
            // The page names itself, by its document; Qt's own parts of a control are named with it.
            if (control->focusPolicy() == Qt::NoFocus || control->window() != owner ||
                control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_")) ||
                qobject_cast<QWebEngineView*>(control))
                continue;
            // Qt names a combo box on Linux by its text, and relates its caption as its label.
            const QString name =
                qobject_cast<QComboBox*>(control) ? labelOf(control) : accessibleName(control);
            QVERIFY2(!name.isEmpty(), qPrintable(owner->objectName() + " " + control->objectName()));
        }
    }
    // The loop only asks that some label exists; these two lines pin which one, with its colon,
    // since the label's text is taken as it stands.
    QCOMPARE(labelOf(ownControl<QComboBox>(&window.form, "Combo1")), QStringLiteral("Value/Function:"));
    QCOMPARE(labelOf(ownControl<QComboBox>(window.schedule, "Co")), QStringLiteral("Day:"));
}

void TestKeyboardAccess::tabReachesEveryButtonAndLeavesThePage()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    QVERIFY(window.openPage(url("/form"), 3));
    auto* page = ownControl<QWebEngineView>(&window.form, "WebBrowser1");
    auto* addressBar = ownControl<QLineEdit>(&window.form, "Text1");
    addressBar->setFocus();
    QSet<QWidget*> buttons;
    // Only buttons that Tab can be expected to reach are collected: hidden or disabled ones would
    // make the last check fail without cause.
    for (QPushButton* button : window.form.findChildren<QPushButton*>())
        if (button->window() == &window.form && button->isVisible() && button->isEnabled())
            buttons.insert(button);

    // Round the window once: through the page's elements and out of its last, on to the buttons and
    // back to the address bar.
    QSet<QWidget*> reached;
    bool pageReached = false;
    // The limit turns a focus trap into a failed comparison below instead of an endless loop. The
    // form's three controls and two links take several presses during which `focused` keeps giving
    // the page.
    for (int press = 0; press < 80; ++press) {
        QWidget* before = focused(page);
        // The key goes to the widget that really has the focus, which inside the page is not the
        // view itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The page moves its own focus in its own time.
        if (before == page)
            QTest::qWait(50);
        QWidget* now = focused(page);
        pageReached = pageReached || now == page;
        // Recorded before the break, so the set holds each stop of the round, the address bar
        // included.
        reached.insert(now);
        if (now == addressBar)
            break;
    }

    QVERIFY(pageReached);
    QCOMPARE(focused(page), addressBar);
    for (QWidget* button : buttons)
        QVERIFY2(reached.contains(button), qPrintable(button->objectName()));
}

void TestKeyboardAccess::addressBarKeysLeaveThePage_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Ctrl+L") << QKeySequence(Qt::CTRL | Qt::Key_L);
    QTest::newRow("F6") << QKeySequence(Qt::Key_F6);
}

void TestKeyboardAccess::addressBarKeysLeaveThePage()
{
    QFETCH(QKeySequence, keys);
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    QVERIFY(window.openPage(url("/form"), 3));
    auto* page = ownControl<QWebEngineView>(&window.form, "WebBrowser1");
    page->setFocus();
    QTRY_COMPARE(focused(page), page);
    // Puts the cursor in the page's text field, so the keys are tried while the page itself is
    // taking text. The attempt is repeated until the script reports `user` as the active element.
    // `runJavaScript` answers later through the event loop, hence the inner wait.
    QVERIFY(QTest::qWaitFor([&] {
        bool inField = false;
        bool answered = false;
        page->page()->runJavaScript(QStringLiteral("document.querySelector('input').focus();"
                                                   "document.activeElement.name"),
                                    [&](const QVariant& name) {
                                        inField = name.toString() == QLatin1String("user");
                                        answered = true;
                                    });
        return QTest::qWaitFor([&] { return answered; }) && inField;
    }));

    QTest::keySequence(QApplication::focusWidget(), keys);

    auto* addressBar = ownControl<QLineEdit>(&window.form, "Text1");
    QTRY_VERIFY(addressBar->hasFocus());
    // The whole address must be selected, so that typing replaces it.
    QCOMPARE(addressBar->selectedText(), addressBar->text());
}

void TestKeyboardAccess::keysPickAListEntry_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("line");
    // The row counts from 0, and so does the number in a link's line: row 1 of List4, the link to
    // /two, gives `;href;1;`.
    QTest::newRow("Enter on a field") << "List1" << 0 << int(Qt::Key_Return) << ";text;user;={0}";
    QTest::newRow("keypad Enter on a field") << "List1" << 1 << int(Qt::Key_Enter) << ";select-one;lang;={0}";
    QTest::newRow("Space on a link") << "List4" << 1 << int(Qt::Key_Space) << ";href;1;";
}

void TestKeyboardAccess::keysPickAListEntry()
{
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(QString, line);
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    QVERIFY(window.openPage(url("/form"), 3));
    auto* view = ownControl<QAbstractItemView>(&window.form, list);
    view->setFocus();
    // Where Tab and the arrows leave the keyboard's mark: on the entry, which is not selected.
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::Clear);

    // A real keypad Enter arrives with the keypad modifier, so it is sent along to match.
    QTest::keyClick(view, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(window.script(), QStringList{line});
}

void TestKeyboardAccess::keysOpenAFieldsOptions_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("context-menu key") << QKeySequence(Qt::Key_Menu);
    QTest::newRow("Shift+F10") << QKeySequence(Qt::SHIFT | Qt::Key_F10);
}

void TestKeyboardAccess::keysOpenAFieldsOptions()
{
    QFETCH(QKeySequence, keys);
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    QVERIFY(window.openPage(url("/form"), 3));
    auto* fields = ownControl<QListView>(&window.form, "List1");
    fields->setFocus();
    // Row 1 is the `lang` select, the field that has options to offer. It is made current but not
    // selected, as Tab and the arrows would leave it.
    fields->selectionModel()->setCurrentIndex(fields->model()->index(1, 0), QItemSelectionModel::Clear);
    QStringList offered;
    // The person at the menu chooses its second entry with the keys once it is shown.
    QTimer person;
    // The timer must run before the keys are sent: the checks follow `keySequence` without a wait,
    // so the menu has to be answered while that call is still running. Ticks before the menu
    // appears do nothing.
    connect(&person, &QTimer::timeout, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped first, so that no later tick lists the entries or presses the keys a second
        // time.
        person.stop();
        for (const QAction* action : menu->actions())
            offered.append(action->text());
        // The first Down marks A and the second marks B; Return then takes B, which gives the line
        // ending in `=B`.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    person.start(10);

    QTest::keySequence(fields, keys);

    QCOMPARE(offered, QStringList({"A", "B"}));
    QCOMPARE(window.script(), QStringList({";select-one;lang;=B"}));
}

int main(int argc, char** argv)
{
    // Comes before the QApplication because Qt accepts some settings, such as shared OpenGL
    // contexts, only until the application object exists.
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    // Declared after the application so that it is destroyed first, with its server, while Qt is
    // still running.
    TestKeyboardAccess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_KeyboardAccess.moc"
