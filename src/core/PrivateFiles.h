#pragma once

#include <QFileDevice>
#include <QString>

/// Files and folders that hold records, values or pictures of filled pages are the user's alone,
/// whatever the umask: other local users must not read them. Files and folders that exist already keep
/// their modes, for their owner chose them.
namespace PrivateFiles {

/// Read and write for the owner only.
constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
/// Read, write and enter for the owner only.
constexpr QFileDevice::Permissions FolderMode = FileMode | QFileDevice::ExeOwner;

/// Makes the folder `path` with every missing parent, each with FolderMode; true when it exists after.
bool makeFolder(const QString& path);

} // namespace PrivateFiles
