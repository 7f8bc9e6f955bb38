#include "execution/page/EngineSetup.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

void addChromiumFlag(const QByteArray& flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.simplified().split(' ').contains(flag))
        return;
    if (!flags.trimmed().isEmpty())
        flags = flags.trimmed() + ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + flag);
}

// Added to a list the caller may have given already: of two such flags the engine would read one.
void addDisabledFeature(const QByteArray& feature)
{
    const QByteArray prefix = "--disable-features=";
    QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").simplified().split(' ');
    flags.removeAll(QByteArray());
    for (QByteArray& flag : flags) {
        if (!flag.startsWith(prefix))
            continue;
        if (!flag.mid(prefix.size()).split(',').contains(feature))
            flag += ',' + feature;
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));
        return;
    }
    addChromiumFlag(prefix + feature);
}

void disableSandboxForRoot()
{
#ifdef Q_OS_UNIX
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("quillan: running as root, so the web engine's sandbox is switched off\n", stderr);
#endif
}

} // namespace

// Nothing else is needed to start headless: the engine's library sets Qt::AA_ShareOpenGLContexts
// itself as the application object is built, and turns the GPU off itself where the platform offers
// no OpenGL (the offscreen platform), with or without --disable-gpu.
void EngineSetup::prepare()
{
    addChromiumFlag("--disable-ipc-flooding-protection");
    addDisabledFeature("BackForwardCache");
    disableSandboxForRoot();
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}
