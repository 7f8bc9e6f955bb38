#pragma once

#include <QString>

#include <memory>

/// The one consumer of a data file: an exclusive lock beside it, "<data file>.quillan-lock", held by a
/// run that consumes the file from before it looks at the file's progress record until it has finished
/// the file. The system lets go of the lock when its process ends, however it ends, so the lock of a
/// killed process is taken over by the next run; the file names its holder for whoever finds it taken.
class DataFileLock
{
public:
    DataFileLock();
    ~DataFileLock();
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    static QString pathFor(const QString& dataPath);

    enum class Result {
        Taken,
        Held,   ///< another run holds it
        Failed, ///< it could not be made
    };
    /// Tries once, without waiting. When Held, `detail` names the holder ("process 1234 on host");
    /// when Failed, why.
    Result tryLock(const QString& dataPath, QString* detail);
    /// Lets go and removes the lock file; also done when it goes.
    void unlock();

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
