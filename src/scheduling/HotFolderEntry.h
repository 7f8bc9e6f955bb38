#pragma once

#include <QString>

/// One watched folder.
struct HotFolderEntry
{
    int slot = 0; ///< names the entry's key in the store; never shown
    QString folderPath;

    bool operator==(const HotFolderEntry& other) const
    {
        return slot == other.slot && folderPath == other.folderPath;
    }
};
