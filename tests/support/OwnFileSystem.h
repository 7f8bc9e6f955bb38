#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

/// A small tmpfs of a test's own, for a file system that fills up or turns read-only. Only root may
/// mount one; it is unmounted when this goes.
class OwnFileSystem
{
public:
    OwnFileSystem() = default;
    OwnFileSystem(const OwnFileSystem&) = delete;
    OwnFileSystem& operator=(const OwnFileSystem&) = delete;
    ~OwnFileSystem()
    {
        if (!m_folder.isEmpty())
            command("umount", {"-l", m_folder});
    }

    static bool isRoot()
    {
#ifdef Q_OS_UNIX
        return ::geteuid() == 0;
#else
        return false;
#endif
    }

    /// Mounts a tmpfs of `size` ("256k", "1m") at `folder`, which is made first; false, with the
    /// reason in why(), when none can be had.
    bool mount(const QString& folder, const QString& size)
    {
        m_why = QStringLiteral("only root can mount a file system of the test's own");
        if (!isRoot())
            return false;
        if (!QDir().mkpath(folder) ||
            !command("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder})) {
            m_why = QStringLiteral("mount refused a tmpfs (no permission in this container)");
            return false;
        }
        m_folder = folder;
        return true;
    }
    bool remountReadOnly()
    {
        return command("mount", {"-o", "remount,ro", m_folder});
    }

    QString folder() const
    {
        return m_folder;
    }
    QString why() const
    {
        return m_why;
    }

private:
    static bool command(const QString& program, const QStringList& arguments)
    {
        return QProcess::execute(program, arguments) == 0;
    }

    QString m_folder;
    QString m_why;
};
