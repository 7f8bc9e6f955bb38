#include "core/DurableFile.h"

#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Qt's words for a failed write; where it has none ("Unknown error": the system took part of the bytes
// and refused the rest, a full disk for one), the system's refusal, still in errno.
QString writeFailure(const QFileDevice& file)
{
    const int code = errno;
    if (file.error() != QFileDevice::NoError && file.errorString() != QFile().errorString())
        return file.errorString();
    if (code != 0)
        return QString::fromLocal8Bit(std::strerror(code));
    return QStringLiteral("the system took only part of what was written");
}

// The folder's entries (a rename, a new or deleted file) reach the disk. Where a folder cannot be
// synced (not Unix, or a file system that does not support it) there is nothing more to do.
bool syncFolder(const QString& folder, QString* error)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("%1: %2").arg(folder, systemError()));
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const QString why = synced ? QString() : systemError();
    ::close(fd);
    return synced || fail(error, QStringLiteral("%1: %2").arg(folder, why));
#else
    Q_UNUSED(folder)
    Q_UNUSED(error)
    return true;
#endif
}

// A rewrite by another user (root) must not take the file away from its owner.
void keepOwner(const QString& path, const QFileDevice& replacement)
{
#if defined(Q_OS_UNIX)
    struct stat old;
    if (::stat(QFile::encodeName(path).constData(), &old) != 0 || replacement.handle() < 0)
        return;
    // Refused to an ordinary user, who can only give a file to itself: it then stays with whoever runs us.
    if (::fchown(replacement.handle(), old.st_uid, old.st_gid) != 0)
        return;
#else
    Q_UNUSED(path)
    Q_UNUSED(replacement)
#endif
}

} // namespace

bool DurableFile::sync(QFileDevice& file, QString* error)
{
    if (!file.flush())
        return fail(error, writeFailure(file));
    const int fd = file.handle();
#if defined(Q_OS_UNIX)
    if (fd >= 0 && ::fsync(fd) != 0)
        return fail(error, systemError());
#elif defined(Q_OS_WIN)
    // A file Qt opened natively has no C handle; QSaveFile syncs those itself before it renames.
    if (fd >= 0 && ::_commit(fd) != 0)
        return fail(error, systemError());
#else
    Q_UNUSED(fd)
#endif
    return true;
}

bool DurableFile::replace(const QString& path, const std::function<bool(QIODevice&)>& write,
                          const std::function<bool(QString*)>& beforeRename, QString* error)
{
    // The new file is written beside the old one and takes its permissions.
    const bool existed = QFileInfo::exists(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, out.errorString());
    keepOwner(path, out);
    if (!existed && !out.setPermissions(PrivateFiles::FileMode)) {
        const QString why = out.errorString();
        out.cancelWriting();
        return fail(error, why);
    }
    if (!write(out)) {
        const QString why = writeFailure(out);
        out.cancelWriting();
        return fail(error, why);
    }
    QString why;
    if (!sync(out, &why) || (beforeRename && !beforeRename(&why))) {
        out.cancelWriting();
        return fail(error, why);
    }
    if (!out.commit())
        return fail(error, writeFailure(out));
    return syncFolder(QFileInfo(path).absolutePath(), error);
}

bool DurableFile::append(const QString& path, QByteArrayView bytes, QString* error)
{
    QFile file(path);
    // Unbuffered: the bytes go out in one write, so that a second program appending at the same time
    // cannot cut into them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, PrivateFiles::FileMode))
        return fail(error, file.errorString());
    if (!appendTo(file, bytes, error))
        return false;
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(error, file.errorString());
    return true;
}

bool DurableFile::appendTo(QFile& file, QByteArrayView bytes, QString* error)
{
    const qint64 before = file.size();
    if (!appendUnsynced(file, bytes, error))
        return false;
    if (sync(file, error))
        return true;
    file.resize(before);
    return false;
}

bool DurableFile::appendUnsynced(QFile& file, QByteArrayView bytes, QString* error)
{
    const qint64 before = file.size();
    if (file.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    const QString why = writeFailure(file);
    // Cutting a file short takes no room, so this holds on a full disk too.
    file.resize(before);
    return fail(error, why);
}

bool DurableFile::remove(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.remove())
        return fail(error, file.errorString());
    return syncFolder(QFileInfo(path).absolutePath(), error);
}
