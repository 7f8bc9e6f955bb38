/*
 * Checks CommonDialog and the conversions around it: chosen paths to results, request fields to
 * Qt's filter terms, and the centring arithmetic. The scripted tests queue an answer on a
 * PresetFileDialogSeam before they call a Show method, then read back from the seam what the
 * dialog was asked to show. The tests named "real..." build their own CommonDialog on Qt's dialogs
 * and drive it through whenDialogShows, which has to be armed first because the Show call blocks
 * until the dialog closes. Each test or data row gets a new CommonDialog, seam and temporary
 * folder, so remembered names, flags and queued answers don't leak from one to the next.
 */
#include "shell/CommonDialog.h"
#include "shell/DialogCentring.h"
#include "shell/PresetFileDialogSeam.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
/// Acts on the next modal dialog of type `Dialog` once it is up, from inside the dialog's own loop.
/// `act` must close the dialog; checks belong after the dialog call returns.
template <typename Dialog> void whenDialogShows(std::function<void(Dialog*)> act)
{
    // The Show call blocks in the dialog's own event loop, so the action has to come from an event
    // delivered inside that loop. The timer polls every 10 ms, since the dialog does not exist yet
    // when it is armed.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        // The cast gives null both when no modal widget is up and when the modal widget is of
        // another type, and in either case polling goes on. The visibility check keeps `act` from
        // reading the geometry of a dialog that is not shown yet.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before `act` runs, so that events processed while the dialog is closing can't
        // trigger the action a second time. deleteLater is needed because the running lambda
        // belongs to a connection of this timer, and deleting it here would destroy the closure in
        // use.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// The root as results spell it, with the platform's separators and one at the end: "/" on Unix, a
// form like "C:\" on Windows. The expected values can therefore append a folder name directly.
QString nativeRoot()
{
    return QDir::toNativeSeparators(QDir::rootPath());
}

// Creates a small file for dialogs that accept existing files only. A failed QVERIFY returns from
// this helper, not from the calling test, which carries on with the failure recorded.
void writeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x\r\n");
}
} // namespace

class TestCommonDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and around each row of a
    // data-driven one. A slot ending in "_data" is not a test itself; it fills the table for the
    // slot of the same name.
    void init();
    void cleanup();

    void resultFromChosenPaths_data();
    void resultFromChosenPaths();
    void openKeepsTheFirst200Names();
    void centredPosition_data();
    void centredPosition();
    void requestInDialogTerms_data();
    void requestInDialogTerms();

    void requestFieldsCarryOver();
    void saveFlags_data();
    void saveFlags();
    void initialFileName();
    void confirmedSaveMakesItsFolderCurrent();
    void browseForFolder();

    void realOpenDialogIsCentredAndChoosesSeveralFiles();
    void realColorDialogKeepsItsRequest();
    void realFontDialogStartsAtTenPoints();
    void realPrintDialog_data();
    void realPrintDialog();

private:
    std::unique_ptr<CommonDialog> m_dialogs;
    // Not owned: points into the seam handed to m_dialogs, so it must not be used once m_dialogs
    // is reset.
    PresetFileDialogSeam* m_seam = nullptr;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestCommonDialog::init()
{
    // The raw pointer has to be taken before the move, which leaves `seam` empty.
    auto seam = std::make_unique<PresetFileDialogSeam>();
    m_seam = seam.get();
    m_dialogs = std::make_unique<CommonDialog>(std::move(seam));
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestCommonDialog::cleanup()
{
    // The dialogs go first and the pointer into them is cleared right after. Resetting m_folder
    // deletes the folder from disk with whatever the test wrote there.
    m_dialogs.reset();
    m_seam = nullptr;
    m_folder.reset();
}

void TestCommonDialog::resultFromChosenPaths_data()
{
    const QString root = QDir::rootPath();
    const QString sep = QDir::separator();
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("fileCount");
    QTest::addColumn<QStringList>("fileNames");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("cancelled");
    QTest::addColumn<QString>("firstPath");

    // With one file the folder ends in a separator, as in "/Scripts/" for "/Scripts/job.qls". With
    // several it does not, as in "/Data", unless it is the root, whose separator is part of the
    // name. firstPath must join folder and name correctly in both forms, without a doubled or a
    // lost separator.
    QTest::newRow("one file") << QStringList{root + "Scripts/job.qls"} << 1 << QStringList{"job.qls"}
                              << nativeRoot() + "Scripts" + sep << 0
                              << nativeRoot() + "Scripts" + sep + "job.qls";
    QTest::newRow("file in the root") << QStringList{root + "job.qls"} << 1 << QStringList{"job.qls"}
                                      << nativeRoot() << 0 << nativeRoot() + "job.qls";
    QTest::newRow("several files, dialog order")
        << QStringList{root + "Data/b.txt", root + "Data/a.txt"} << 2 << QStringList{"b.txt", "a.txt"}
        << nativeRoot() + "Data" << 0 << nativeRoot() + "Data" + sep + "b.txt";
    QTest::newRow("several files in the root")
        << QStringList{root + "a.txt", root + "b.txt"} << 2 << QStringList{"a.txt", "b.txt"} << nativeRoot()
        << 0 << nativeRoot() + "a.txt";
    // Cancelled is -1 for a cancel and 0 for a confirmed choice, so code testing it must not
    // expect 1.
    QTest::newRow("cancel") << QStringList() << 0 << QStringList() << QString() << -1 << QString();
}

void TestCommonDialog::resultFromChosenPaths()
{
    QFETCH(QStringList, paths);
    QFETCH(int, fileCount);
    QFETCH(QStringList, fileNames);
    QFETCH(QString, folder);
    QFETCH(int, cancelled);
    QFETCH(QString, firstPath);

    const FileDialogResult result = FileDialogResult::fromChosenPaths(paths);
    QCOMPARE(result.FileCount, qint16(fileCount));
    QCOMPARE(result.FileNames, fileNames);
    QCOMPARE(result.Folder, folder);
    QCOMPARE(result.Cancelled, qint16(cancelled));
    QCOMPARE(result.firstPath(), firstPath);
}

// A choice of more than 200 files is cut, not refused: of f1 to f250 the result keeps f1 to f200
// in order, its FileCount says 200, and it still counts as confirmed.
void TestCommonDialog::openKeepsTheFirst200Names()
{
    QStringList paths;
    for (int i = 1; i <= 250; ++i)
        paths.append(m_folder->filePath(QStringLiteral("f%1.txt").arg(i)));
    m_seam->answerNext(paths);

    const FileDialogResult result = m_dialogs->ShowOpen(nullptr, true);
    QCOMPARE(result.Cancelled, qint16(0));
    QCOMPARE(result.FileCount, qint16(200));
    QCOMPARE(result.FileNames.size(), 200);
    QCOMPARE(result.FileNames.first(), QStringLiteral("f1.txt"));
    QCOMPARE(result.FileNames.last(), QStringLiteral("f200.txt"));
    QCOMPARE(result.Folder, QDir::toNativeSeparators(m_folder->path()));
}

void TestCommonDialog::centredPosition_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("position");

    // An exact half goes to the even neighbour. For x, 100 + (800 - 431) / 2 = 284.5 becomes 284,
    // while in the next row 100 + (800 - 429) / 2 = 285.5 becomes 286 and y, 249.5, becomes 250.
    // Plain truncation would fail the second row, and rounding halves up would fail the first.
    QTest::newRow("over an owner, half down to even")
        << QRect(100, 100, 800, 600) << QSize(431, 300) << QPoint(284, 250);
    QTest::newRow("half up to even") << QRect(100, 100, 800, 600) << QSize(429, 301) << QPoint(286, 250);
    // An area at the origin gives (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300.
    QTest::newRow("on a screen") << QRect(0, 0, 1920, 1080) << QSize(640, 480) << QPoint(640, 300);
    // The position is not clamped to the owner or to zero: 10 + (100 - 300) / 2 = -90 and 20 + (50
    // - 200) / 2 = -55.
    QTest::newRow("dialog larger than owner")
        << QRect(10, 20, 100, 50) << QSize(300, 200) << QPoint(-90, -55);
}

void TestCommonDialog::centredPosition()
{
    QFETCH(QRect, area);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, position);
    QCOMPARE(DialogCentring::centredPosition(area, dialog), position);
}

void TestCommonDialog::requestInDialogTerms_data()
{
    QTest::addColumn<QList<FileFilter>>("filter");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QStringList>("nameFilters");
    QTest::addColumn<int>("selectedFilter");
    QTest::addColumn<QString>("defaultSuffix");

    // FilterIndex counts from 1 and selectedFilter from 0, so index 1 becomes 0. The default
    // extension may be written as a pattern; "*.qls" is reduced to the bare suffix "qls".
    QTest::newRow("script") << QList<FileFilter>{{"Quillan Script (*.qls)", "*.qls"}} << 1 << "*.qls"
                            << QStringList{"Quillan Script (*.qls)"} << 0 << "qls";
    // "*.*" becomes "*" in the name filter, as Qt would otherwise match only names that contain a
    // dot. Index 2 selects entry 1, the text files.
    QTest::newRow("link file") << QList<FileFilter>{{"All Files (*.*)", "*.*"},
                                                    {"Text Files (*.txt)", "*.txt"},
                                                    {"CSV Files (*.csv)", "*.csv"}}
                               << 2 << QString()
                               << QStringList{"All Files (*)", "Text Files (*.txt)", "CSV Files (*.csv)"} << 1
                               << QString();
    // An index past the end falls back to the first entry. A default extension of "*.*" names no
    // real suffix and gives an empty one.
    QTest::newRow("index beyond the list") << QList<FileFilter>{{"All Files (*.*)", "*.*"}} << 2 << "*.*"
                                           << QStringList{"All Files (*)"} << 0 << QString();
    // Patterns separated by semicolons become Qt's space-separated list in parentheses, added here
    // because the description has none of its own. A leading dot in the default extension is
    // dropped as well.
    QTest::newRow("several patterns, bare description")
        << QList<FileFilter>{{"Data", "*.txt;*.csv"}} << 1 << ".txt" << QStringList{"Data (*.txt *.csv)"} << 0
        << "txt";
    // Without filters there is nothing to select, which is reported as -1 rather than 0.
    QTest::newRow("no filter") << QList<FileFilter>() << 1 << QString() << QStringList() << -1 << QString();
}

void TestCommonDialog::requestInDialogTerms()
{
    QFETCH(QList<FileFilter>, filter);
    QFETCH(int, filterIndex);
    QFETCH(QString, defaultExt);
    QFETCH(QStringList, nameFilters);
    QFETCH(int, selectedFilter);
    QFETCH(QString, defaultSuffix);

    FileRequest request;
    request.Filter = filter;
    request.FilterIndex = filterIndex;
    request.DefaultExt = defaultExt;
    QCOMPARE(request.nameFilters(), nameFilters);
    QCOMPARE(request.selectedFilter(), selectedFilter);
    QCOMPARE(request.defaultSuffix(), defaultSuffix);
}

void TestCommonDialog::requestFieldsCarryOver()
{
    QWidget owner;
    // A reference to the request that m_dialogs keeps between calls. The test writes some fields
    // before each dialog and relies on the others still holding what the previous call left.
    FileRequest& request = m_dialogs->request();

    // "Run script": every field written, Flags as all callers write them.
    request.DefaultExt = QStringLiteral("*.qls");
    request.Filter = {{QStringLiteral("Quillan Script (*.qls)"), QStringLiteral("*.qls")}};
    request.FilterIndex = 1;
    request.Flags = FileRequest::ExplorerFlags;
    request.Title = QStringLiteral("Open");
    m_seam->cancelNext();
    m_dialogs->ShowOpen(&owner, true);
    QCOMPARE(request.Flags, quint32(3678724));

    // "Link file": leaves DefaultExt alone and still gets the several-files open dialog.
    request.Filter = {{QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")},
                      {QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt")}};
    request.FilterIndex = 2;
    request.Flags = FileRequest::ExplorerFlags;
    m_seam->cancelNext();
    m_dialogs->ShowOpen(&owner, true);
    QCOMPARE(request.Flags, quint32(3678724));

    // A save caller that writes only Filter and Title finds the rest as the last request left it.
    request.Filter = {{QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}};
    request.Title = QStringLiteral("Speichern des Datendatei ...");
    m_seam->cancelNext();
    m_dialogs->ShowSave(nullptr, false);
    QCOMPARE(request.FilterIndex, 2);
    QCOMPARE(request.DefaultExt, QStringLiteral("*.qls"));
    QCOMPARE(request.Flags, quint32(3678724));

    QCOMPARE(m_seam->asked.size(), 3);
    const FileDialogSetup runScript = m_seam->asked.at(0);
    QCOMPARE(runScript.kind, FileDialogSetup::Kind::Open);
    QCOMPARE(runScript.title, QStringLiteral("Open"));
    QCOMPARE(runScript.nameFilters, QStringList{QStringLiteral("Quillan Script (*.qls)")});
    QCOMPARE(runScript.selectedFilter, 0);
    QCOMPARE(runScript.defaultSuffix, QStringLiteral("qls"));
    QCOMPARE(runScript.owner.data(), &owner);
    // Centring follows the second argument of the Show call: true here, false for the save dialog
    // below.
    QVERIFY(runScript.centerOnOwner);

    const FileDialogSetup linkFile = m_seam->asked.at(1);
    QCOMPARE(linkFile.kind, FileDialogSetup::Kind::Open);
    QCOMPARE(linkFile.selectedFilter, 1);
    QCOMPARE(linkFile.defaultSuffix, QStringLiteral("qls"));

    const FileDialogSetup generate = m_seam->asked.at(2);
    QCOMPARE(generate.kind, FileDialogSetup::Kind::Save);
    QCOMPARE(generate.title, QStringLiteral("Speichern des Datendatei ..."));
    QCOMPARE(generate.selectedFilter, 0); // index 2 of a one-entry list: the first
    QCOMPARE(generate.defaultSuffix, QStringLiteral("qls"));
    QVERIFY(!generate.confirmOverwrite); // Flags left by the open dialog has no overwrite prompt
    QVERIFY(generate.owner.isNull());
    QVERIFY(!generate.centerOnOwner);
}

void TestCommonDialog::saveFlags_data()
{
    QTest::addColumn<quint32>("flagsWritten");
    QTest::addColumn<quint32>("flagsAfter");
    QTest::addColumn<bool>("confirmOverwrite");

    // Flags of 0 are replaced by 2621446, which is 2621444 with the prompt bit, 2, added. Values
    // other than 0 are kept as written, and that bit alone decides: 2621444 lacks it and does not
    // ask, a plain 2 does. The replacement stays in the request even though the dialog is
    // cancelled.
    QTest::newRow("0 asks before overwriting") << quint32(0) << quint32(2621446) << true;
    QTest::newRow("as every caller writes") << quint32(2621444) << quint32(2621444) << false;
    QTest::newRow("prompt bit alone") << quint32(2) << quint32(2) << true;
}

void TestCommonDialog::saveFlags()
{
    QFETCH(quint32, flagsWritten);
    QFETCH(quint32, flagsAfter);
    QFETCH(bool, confirmOverwrite);

    m_dialogs->request().Flags = flagsWritten;
    m_seam->cancelNext();
    const FileDialogResult result = m_dialogs->ShowSave(nullptr, true);

    QCOMPARE(result.Cancelled, qint16(-1));
    QCOMPARE(m_dialogs->request().Flags, flagsAfter);
    QCOMPARE(m_seam->asked.size(), 1);
    QCOMPARE(m_seam->asked.first().kind, FileDialogSetup::Kind::Save);
    QCOMPARE(m_seam->asked.first().confirmOverwrite, confirmOverwrite);
}

// Eight dialogs share one CommonDialog, and the name each starts with depends on those before it.
// A confirmed choice sets the remembered name, a cancelled open keeps it, and a save dialog clears
// it before showing, so the open after a cancelled save starts empty too.
void TestCommonDialog::initialFileName()
{
    const QString job = m_folder->filePath(QStringLiteral("job.qls"));
    const QString a = m_folder->filePath(QStringLiteral("a.txt"));
    const QString b = m_folder->filePath(QStringLiteral("b.txt"));
    const QString saved = m_folder->filePath(QStringLiteral("data.txt"));
    const QString workingFolder = QDir::currentPath();

    m_seam->answerNext({job});
    m_dialogs->ShowOpen(nullptr, true); // first use
    m_seam->cancelNext();
    m_dialogs->ShowOpen(nullptr, true); // after a confirmed open
    m_seam->answerNext({a, b});
    m_dialogs->ShowOpen(nullptr, true); // after a cancelled open: unchanged
    m_seam->cancelNext();
    m_dialogs->ShowOpen(nullptr, true); // after several files: their folder
    m_seam->answerNext({saved});
    m_dialogs->ShowSave(nullptr, true); // a save dialog always starts empty
    m_seam->cancelNext();
    m_dialogs->ShowOpen(nullptr, true); // after a confirmed save
    m_seam->cancelNext();
    m_dialogs->ShowSave(nullptr, true);
    m_seam->cancelNext();
    m_dialogs->ShowOpen(nullptr, true); // after a cancelled save
    // The confirmed save above changed the process's current folder to the temporary one. It is
    // put back before the checks, because a failing QCOMPARE returns at once and cleanup then
    // deletes that folder.
    QDir::setCurrent(workingFolder);

    QStringList initialNames;
    for (const FileDialogSetup& setup : m_seam->asked)
        initialNames.append(setup.initialName);
    // One entry per dialog in call order. After a.txt and b.txt were chosen together, the fourth
    // dialog gets their folder instead of a file name.
    const QStringList expected{QString(),
                               QDir::toNativeSeparators(job),
                               QDir::toNativeSeparators(job),
                               QDir::toNativeSeparators(m_folder->path()),
                               QString(),
                               QDir::toNativeSeparators(saved),
                               QString(),
                               QString()};
    QCOMPARE(initialNames, expected);
}

void TestCommonDialog::confirmedSaveMakesItsFolderCurrent()
{
    const QString workingFolder = QDir::currentPath();
    const QString target = m_folder->filePath(QStringLiteral("out.qls"));
    m_seam->answerNext({target});
    const FileDialogResult result = m_dialogs->ShowSave(nullptr, true);
    // Read and then restored before the first check, so that a failing comparison can't leave
    // later tests in a folder that cleanup removes.
    const QString current = QDir::currentPath();
    QDir::setCurrent(workingFolder);

    QCOMPARE(result.Cancelled, qint16(0));
    QCOMPARE(result.FileCount, qint16(1));
    QCOMPARE(result.firstPath(), QDir::toNativeSeparators(target));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which the current path reports resolved.
    QCOMPARE(QDir(current).canonicalPath(), QDir(m_folder->path()).canonicalPath());
}

void TestCommonDialog::browseForFolder()
{
    m_seam->answerNext({m_folder->path()});
    QCOMPARE(m_dialogs->BrowseForFolder(QStringLiteral("Hotfolder auswählen:")),
             QDir::toNativeSeparators(m_folder->path()));
    m_seam->cancelNext();
    // A folder choice has no separate cancelled flag; the empty string stands for it.
    QCOMPARE(m_dialogs->BrowseForFolder(QStringLiteral("Hotfolder auswählen:")), QString());

    QCOMPARE(m_seam->asked.size(), 2);
    QCOMPARE(m_seam->asked.first().kind, FileDialogSetup::Kind::Folder);
    QCOMPARE(m_seam->asked.first().title, QStringLiteral("Hotfolder auswählen:"));
}

void TestCommonDialog::realOpenDialogIsCentredAndChoosesSeveralFiles()
{
    // The dialog runs in ExistingFiles mode and takes only names that exist, so both files must be
    // there before it opens.
    writeFile(m_folder->filePath(QStringLiteral("a.txt")));
    writeFile(m_folder->filePath(QStringLiteral("b.txt")));
    // Placed so that a dialog centred over it reaches past the screen: the dialog's own placement
    // would pull it back inside, so only the centring of CommonDialog puts it where checked.
    QWidget owner;
    owner.setGeometry(300, 250, 800, 600);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    CommonDialog dialogs; // Qt's own file dialog
    FileRequest& request = dialogs.request();
    request.Filter = {{QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")},
                      {QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt")}};
    request.FilterIndex = 2;
    request.Flags = FileRequest::ExplorerFlags;
    request.Title = QStringLiteral("Open");
    // Where a previous dialog left the user: in the test's folder.
    request.InitialFileName = m_folder->path();

    // The callback copies the dialog's state into these locals, since the checks run after the
    // dialog has closed. Capturing them by reference works because ShowOpen returns only after the
    // callback has closed the dialog.
    bool nonNative = false;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QString title;
    QString selectedFilter;
    QString directory;
    QPoint position;
    QSize size;
    whenDialogShows<QFileDialog>([&](QFileDialog* dialog) {
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        fileMode = dialog->fileMode();
        title = dialog->windowTitle();
        selectedFilter = dialog->selectedNameFilter();
        directory = dialog->directory().path();
        position = dialog->frameGeometry().topLeft();
        size = dialog->frameGeometry().size();
        // What a user types to choose two files at once.
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (nameEdit)
            nameEdit->setText(QStringLiteral("\"b.txt\" \"a.txt\""));
        // QFileDialog declares accept() protected, while QDialog has it public; the virtual call
        // still reaches the file dialog's version. If that refuses the names and stays open,
        // reject() ends the loop, and the test fails on Cancelled instead of hanging.
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own check of the typed names
        if (dialog->isVisible())
            dialog->reject();
    });
    const FileDialogResult result = dialogs.ShowOpen(&owner, true);

    QVERIFY(nonNative);
    QCOMPARE(fileMode, QFileDialog::ExistingFiles);
    QCOMPARE(title, QStringLiteral("Open"));
    QCOMPARE(selectedFilter, QStringLiteral("Text Files (*.txt)"));
    QCOMPARE(QDir(directory).canonicalPath(), QDir(m_folder->path()).canonicalPath());
    // The dialog's size depends on style and fonts, so the expected position is computed from the
    // size it really had.
    QCOMPARE(position, DialogCentring::centredPosition(owner.frameGeometry(), size));

    QCOMPARE(result.Cancelled, qint16(0));
    QCOMPARE(result.FileCount, qint16(2));
    // The names come back in the order typed, not sorted.
    QCOMPARE(result.FileNames, (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    QCOMPARE(QDir(result.Folder).canonicalPath(), QDir(m_folder->path()).canonicalPath());
}

void TestCommonDialog::realColorDialogKeepsItsRequest()
{
    CommonDialog dialogs;
    QList<QRgb> customAtStart;
    QColor startColor;
    QPoint position;
    QSize size;
    whenDialogShows<QColorDialog>([&](QColorDialog* dialog) {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            customAtStart.append(QColorDialog::customColor(i).rgb());
        startColor = dialog->currentColor();
        position = dialog->frameGeometry().topLeft();
        size = dialog->frameGeometry().size();
        // Custom colours are static in QColorDialog and shared by the whole process. Slot 0 is set
        // to blue as a user would do it, and CommonDialog has to remember that for its next
        // dialog.
        QColorDialog::setCustomColor(0, QColor(Qt::blue));
        dialog->setCurrentColor(QColor(200, 10, 20));
        dialog->accept();
    });
    const ColorResult chosen = dialogs.ShowColor(nullptr, false);

    // A new CommonDialog fills all 16 custom slots with its own near-white, whatever the process
    // had there before.
    QCOMPARE(customAtStart, QList<QRgb>(16, qRgb(254, 254, 254)));
    QCOMPARE(startColor, QColor(Qt::black));
    // Without an owner the dialog is centred on the full geometry of the primary screen.
    QCOMPARE(position, DialogCentring::centredPosition(QGuiApplication::primaryScreen()->geometry(), size));
    QCOMPARE(chosen.Cancelled, qint16(0));
    QCOMPARE(qRed(chosen.Color), 200);
    QCOMPARE(qGreen(chosen.Color), 10);
    QCOMPARE(qBlue(chosen.Color), 20);

    // The next dialog starts where the last one ended; a cancel gives colour 0.
    QColorDialog::setCustomColor(0, QColor(Qt::green)); // whatever else touched the dialog's colours
    QColor secondStart;
    QRgb secondCustom = 0;
    whenDialogShows<QColorDialog>([&](QColorDialog* dialog) {
        secondStart = dialog->currentColor();
        secondCustom = QColorDialog::customColor(0).rgb();
        dialog->reject();
    });
    const ColorResult cancelled = dialogs.ShowColor(nullptr, false);
    QCOMPARE(secondStart, QColor(200, 10, 20));
    // Blue, not the green set in between: CommonDialog put its own remembered colours back before
    // showing the dialog.
    QCOMPARE(secondCustom, QColor(Qt::blue).rgb());
    QCOMPARE(cancelled.Cancelled, qint16(-1));
    QCOMPARE(cancelled.Color, QRgb(0));
}

void TestCommonDialog::realFontDialogStartsAtTenPoints()
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    CommonDialog dialogs;

    QFont start;
    whenDialogShows<QFontDialog>([&](QFontDialog* dialog) {
        start = dialog->currentFont();
        QFont bold(QStringLiteral("DejaVu Sans"), 12);
        bold.setBold(true);
        dialog->setCurrentFont(bold);
        dialog->accept();
    });
    const FontResult chosen = dialogs.ShowFont(&owner, QStringLiteral("DejaVu Sans"), true);
    // The caller passes only a font name, so 10 points is CommonDialog's own starting size.
    QCOMPARE(start.pointSize(), 10);
    QCOMPARE(chosen.Cancelled, qint16(0));
    QCOMPARE(chosen.FontSize, qint16(12));
    // Bold and Italic use -1 for true and 0 for false, as Cancelled does.
    QCOMPARE(chosen.Bold, qint16(-1));
    QCOMPARE(chosen.Italic, qint16(0));
    QCOMPARE(chosen.FontName, QStringLiteral("DejaVu Sans"));

    QFont second;
    whenDialogShows<QFontDialog>([&](QFontDialog* dialog) {
        second = dialog->currentFont();
        dialog->reject();
    });
    const FontResult cancelled = dialogs.ShowFont(&owner, QStringLiteral("DejaVu Sans"), true);
    // The same name is passed again, yet the dialog opens at 12 points and bold: size and style
    // carry over from the last confirmed choice.
    QCOMPARE(second.pointSize(), 12);
    QVERIFY(second.bold());
    QCOMPARE(cancelled.Cancelled, qint16(-1));
}

void TestCommonDialog::realPrintDialog_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer");
    // ShowPrinter answers 1 for confirmed and 0 for cancelled, unlike the -1 and 0 of the
    // Cancelled fields.
    QTest::newRow("confirmed") << true << 1;
    QTest::newRow("cancelled") << false << 0;
}

void TestCommonDialog::realPrintDialog()
{
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    CommonDialog dialogs;
    // Printing to a file of the test's folder, so a confirmed dialog needs no printer.
    dialogs.printer().setOutputFileName(m_folder->filePath(QStringLiteral("out.pdf")));

    QPoint position;
    QSize size;
    whenDialogShows<QPrintDialog>([&](QPrintDialog* dialog) {
        position = dialog->frameGeometry().topLeft();
        size = dialog->frameGeometry().size();
        if (confirm)
            dialog->accept();
        // Serves the cancelled row, and also closes a dialog that accept() left open, so that
        // ShowPrinter returns and the test can't hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    QCOMPARE(dialogs.ShowPrinter(&owner, true), qint32(answer));
    QCOMPARE(position, DialogCentring::centredPosition(owner.frameGeometry(), size));
}

// Creates the application object that whenDialogShows uses as the parent of its timers. The moc
// output is included below because the Q_OBJECT class is declared in this source file rather than
// in a header.
QTEST_MAIN(TestCommonDialog)
#include "tst_CommonDialog.moc"
