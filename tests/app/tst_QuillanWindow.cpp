// The window program started where there is no display: it says what to do instead of aborting.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestQuillanWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutADisplayItSaysWhatToDo_data();
    void withoutADisplayItSaysWhatToDo();
};

void TestQuillanWindow::withoutADisplayItSaysWhatToDo_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: not set
    QTest::addColumn<bool>("installed");   // started from a folder on the search path

    QTest::newRow("platform not chosen") << "" << false;
    QTest::newRow("X11 chosen") << "xcb" << false;
    QTest::newRow("installed") << "" << true;
}

void TestQuillanWindow::withoutADisplayItSaysWhatToDo()
{
    QFETCH(QString, platform);
    QFETCH(bool, installed);

    const QString built = qEnvironmentVariable("QUILLAN_BUILD_DIR") + "/quillan";
    QString program = built;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QTemporaryDir folder;
    if (installed) {
        // The program in a folder of programs of its own, as an install puts it.
        QVERIFY(folder.isValid());
        program = folder.filePath("quillan");
        QVERIFY(QFile::link(built, program));
        environment.insert("PATH", folder.path() + ":" + environment.value("PATH"));
    }
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(said.startsWith("quillan: no graphical display was found"), qPrintable(said));
    // The programs as the user can start them from where this one was started.
    const QString folderOfPrograms = installed ? QString() : QFileInfo(program).path() + "/";
    QVERIFY2(said.contains("xvfb-run " + folderOfPrograms + "quillan "), qPrintable(said));
    QVERIFY2(said.contains(":  " + folderOfPrograms + "quillan-run SCRIPT\n"), qPrintable(said));
    // Qt's own message about its platform plug-in never comes: the check is made before Qt starts.
    QVERIFY2(!said.contains("platform plugin"), qPrintable(said));
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestQuillanWindow)

#include "tst_QuillanWindow.moc"
