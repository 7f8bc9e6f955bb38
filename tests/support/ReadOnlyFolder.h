#pragma once

#include "support/OwnFileSystem.h"

#include <QDir>
#include <QFile>
#include <QString>

/// A folder that a test fills and then makes read-only, whoever runs it: a tmpfs of its own remounted
/// read-only where the test runs as root (who writes through any permissions), the folder's
/// permissions otherwise. They are given back when this goes.
class ReadOnlyFolder
{
public:
    /// The folder is `path`, made here; still writable.
    explicit ReadOnlyFolder(const QString& path) : m_path(path)
    {
        if (!m_own.mount(path, QStringLiteral("1m")))
            QDir().mkpath(path);
    }
    ~ReadOnlyFolder()
    {
        if (m_byPermissions)
            QFile::setPermissions(m_path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path() const { return m_path; }
    bool isOwnFileSystem() const { return !m_own.folder().isEmpty(); }

    /// Whether lock() can work here: not for root without a tmpfs of the test's own.
    bool canLock() const { return isOwnFileSystem() || !OwnFileSystem::isRoot(); }
    /// Makes it read-only.
    bool lock()
    {
        if (isOwnFileSystem())
            return m_own.remountReadOnly();
        m_byPermissions = QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return m_byPermissions;
    }

private:
    QString m_path;
    OwnFileSystem m_own;
    bool m_byPermissions = false;
};
