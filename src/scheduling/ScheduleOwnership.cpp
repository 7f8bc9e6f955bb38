#include "scheduling/ScheduleOwnership.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

ScheduleOwnership::ScheduleOwnership(QString lockPath) : m_path(std::move(lockPath))
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_path);
    // Held for hours or days by a live process: only a holder that is gone makes it stale, never its age.
    m_lock->setStaleLockTime(0);
}

ScheduleOwnership::~ScheduleOwnership() = default;

QString ScheduleOwnership::defaultLockPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/schedules.lock");
}

bool ScheduleOwnership::take()
{
    if (!m_held)
        m_held = m_lock->tryLock(0);
    return m_held;
}

void ScheduleOwnership::release()
{
    if (m_held)
        m_lock->unlock();
    m_held = false;
}

ScheduleOwnership::Holder ScheduleOwnership::holder() const
{
    Holder holder;
    QString host;
    if (!m_held && !m_lock->getLockInfo(&holder.pid, &host, &holder.program))
        holder = Holder();
    return holder;
}
