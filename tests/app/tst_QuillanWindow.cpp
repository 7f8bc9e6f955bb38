// The window program started where there is no display: it says what to do instead of aborting.

#include <QCoreApplication>
#include <QProcess>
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

    QTest::newRow("platform not chosen") << "";
    QTest::newRow("X11 chosen") << "xcb";
}

void TestQuillanWindow::withoutADisplayItSaysWhatToDo()
{
    QFETCH(QString, platform);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("QUILLAN_BUILD_DIR") + "/quillan", {});
    QVERIFY(program.waitForFinished(30000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(said.startsWith("quillan: no graphical display was found"), qPrintable(said));
    QVERIFY2(said.contains("xvfb-run") && said.contains("quillan-run"), qPrintable(said));
    // Qt's own message about its platform plug-in never comes: the check is made before Qt starts.
    QVERIFY2(!said.contains("platform plugin"), qPrintable(said));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestQuillanWindow)

#include "tst_QuillanWindow.moc"
