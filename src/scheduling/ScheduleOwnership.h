#pragma once

#include <QString>

#include <memory>

class QLockFile;

/// Which process of the user runs the schedules: the one that holds a lock file in the user's data
/// folder. The window and the service both ask for it before they run anything; whoever holds it keeps
/// it until it lets go or ends. The lock of a process that died (killed, crashed, a power cut) is taken
/// over, since the file names a process that is no longer there.
class ScheduleOwnership
{
public:
    /// `lockPath`: the lock file; its folder is made when missing.
    explicit ScheduleOwnership(QString lockPath);
    ~ScheduleOwnership();
    ScheduleOwnership(const ScheduleOwnership&) = delete;
    ScheduleOwnership& operator=(const ScheduleOwnership&) = delete;

    /// "schedules.lock" in the per-user data folder of the running program.
    static QString defaultLockPath();

    /// Takes the lock unless another live process holds it; true when this process holds it now.
    bool take();
    void release();
    bool isHeld() const { return m_held; }

    struct Holder
    {
        qint64 pid = 0;
        QString program; ///< the holder's program file name, as "quillan-service"
    };
    /// Who holds the lock when this process does not; pid 0 when nobody does, or it cannot be told.
    Holder holder() const;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};
