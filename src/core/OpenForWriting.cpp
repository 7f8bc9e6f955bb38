#include "core/OpenForWriting.h"

#if defined(Q_OS_LINUX)
#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// The access mode of an open file, from the "flags:" line of /proc/PID/fdinfo/FD (octal).
bool writable(const QByteArray& fdinfo)
{
    char text[512] = {};
    const int fd = ::open(fdinfo.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    const char* flags = std::strstr(text, "flags:");
    if (!flags)
        return false;
    const long mode = std::strtol(flags + 6, nullptr, 8) & O_ACCMODE;
    return mode == O_WRONLY || mode == O_RDWR;
}

} // namespace

bool OpenForWriting::byAnyProcess(const QString& path)
{
    struct stat file;
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return false;
    bool found = false;
    while (const dirent* process = ::readdir(processes)) {
        if (!isNumber(process->d_name))
            continue;
        const QByteArray base = QByteArray("/proc/") + process->d_name;
        // Another user's processes cannot be looked at: they are passed over.
        DIR* handles = ::opendir((base + "/fd").constData());
        if (!handles)
            continue;
        while (const dirent* handle = ::readdir(handles)) {
            if (!isNumber(handle->d_name))
                continue;
            struct stat open;
            if (::stat((base + "/fd/" + handle->d_name).constData(), &open) != 0 ||
                open.st_ino != file.st_ino || open.st_dev != file.st_dev)
                continue;
            if (writable(base + "/fdinfo/" + handle->d_name)) {
                found = true;
                break;
            }
        }
        ::closedir(handles);
        if (found)
            break;
    }
    ::closedir(processes);
    return found;
}

#else

bool OpenForWriting::byAnyProcess(const QString& path)
{
    Q_UNUSED(path)
    return false;
}

#endif
