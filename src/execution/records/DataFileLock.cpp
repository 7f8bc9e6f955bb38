#include "execution/records/DataFileLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QLockFile>
#endif

namespace {

QString holderText(qint64 pid, const QString& host)
{
    return QStringLiteral("process %1 on %2").arg(pid).arg(host.isEmpty() ? QStringLiteral("?") : host);
}

} // namespace

#if defined(Q_OS_UNIX)

// flock, not QLockFile: QLockFile takes a lock for stale when the holder's program file is not named
// like the application, which "quillan-run" and "quillan" never are.
struct DataFileLock::Handle
{
    QString path;
    int fd = -1;
};

DataFileLock::Result DataFileLock::tryLock(const QString& dataPath, QString* detail)
{
    unlock();
    const QString path = pathFor(dataPath);
    const QByteArray name = QFile::encodeName(path);
    // A holder that is done removes the file: one opened just before that is not the one to lock.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            *detail = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            if (why == EWOULDBLOCK) {
                char text[256] = {};
                const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
                const QString holder = got > 0 ? QString::fromUtf8(text, got).trimmed() : QString();
                *detail = holder.isEmpty() ? QStringLiteral("another process") : holder;
            } else {
                *detail = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(why)));
            }
            ::close(fd);
            return why == EWOULDBLOCK ? Result::Held : Result::Failed;
        }
        struct stat locked;
        struct stat named;
        if (::fstat(fd, &locked) != 0 || ::stat(name.constData(), &named) != 0 ||
            locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        const QByteArray holder =
            holderText(QCoreApplication::applicationPid(), QSysInfo::machineHostName()).toUtf8() + '\n';
        // Only for the message of a run that finds the lock taken: a failure here changes nothing.
        const bool written = ::ftruncate(fd, 0) == 0 &&
                             ::pwrite(fd, holder.constData(), size_t(holder.size()), 0) == holder.size();
        Q_UNUSED(written)
        m_handle = std::make_unique<Handle>(Handle{path, fd});
        return Result::Taken;
    }
    *detail = QStringLiteral("%1: it keeps being removed and made anew").arg(path);
    return Result::Failed;
}

void DataFileLock::unlock()
{
    if (!m_handle)
        return;
    // Removed while still held, so that no one locks a file on its way out.
    ::unlink(QFile::encodeName(m_handle->path).constData());
    ::close(m_handle->fd);
    m_handle.reset();
}

#else

struct DataFileLock::Handle
{
    explicit Handle(const QString& path) : file(path) {}
    QLockFile file;
};

DataFileLock::Result DataFileLock::tryLock(const QString& dataPath, QString* detail)
{
    unlock();
    auto handle = std::make_unique<Handle>(pathFor(dataPath));
    // A run takes as long as its records need: the lock never goes stale by age.
    handle->file.setStaleLockTime(0);
    if (handle->file.tryLock(0)) {
        m_handle = std::move(handle);
        return Result::Taken;
    }
    if (handle->file.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        *detail = handle->file.getLockInfo(&pid, &host, &application) ? holderText(pid, host)
                                                                      : QStringLiteral("another process");
        return Result::Held;
    }
    *detail = QStringLiteral("%1: it cannot be made").arg(pathFor(dataPath));
    return Result::Failed;
}

void DataFileLock::unlock()
{
    m_handle.reset(); // QLockFile removes its file when it goes
}

#endif

DataFileLock::DataFileLock() = default;

DataFileLock::~DataFileLock()
{
    unlock();
}

QString DataFileLock::pathFor(const QString& dataPath)
{
    return dataPath + QStringLiteral(".quillan-lock");
}
