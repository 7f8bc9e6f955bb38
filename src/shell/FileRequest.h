#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// One entry of a file dialog's type list: what the user reads, and the name pattern (patterns of one
/// entry separated by ";").
struct FileFilter
{
    QString description;
    QString pattern;
};

/// The one file-dialog request that every caller shares. Callers write `Filter`, `FilterIndex`,
/// `Title`, `Flags` and `DefaultExt`; whatever a caller leaves alone keeps what the previous request
/// left there, whoever made it. `InitialFileName` belongs to the dialog operations.
struct FileRequest
{
    /// What every caller in the program writes: the explorer-style dialog with long names.
    static constexpr quint32 ExplorerFlags = 2621444;
    /// What an open dialog always runs with: several files may be chosen, a link is returned itself.
    static constexpr quint32 OpenFlags = 3678724;
    /// What a save dialog runs with when the caller left `Flags` at 0: as the explorer flags, and the
    /// user is asked before an existing file is overwritten.
    static constexpr quint32 SaveDefaultFlags = 2621446;
    static constexpr quint32 OverwritePromptFlag = 0x2;

    QList<FileFilter> Filter;
    int FilterIndex = 0; ///< 1-based number of the entry of `Filter` selected at first
    QString Title;
    quint32 Flags = 0;
    QString DefaultExt; ///< as callers write it, e.g. "*.qls"
    /// The name an open dialog starts with: the path the last confirmed dialog returned (the folder
    /// after several files), empty after a cancelled save dialog and at first use.
    QString InitialFileName;

    /// `Filter` as the dialog's name filters, "description (patterns)".
    QStringList nameFilters() const;
    /// 0-based entry of nameFilters() selected at first; the first when `FilterIndex` is out of range,
    /// -1 when there is no filter at all.
    int selectedFilter() const;
    /// `DefaultExt` without its leading "*." or "."; empty when it names no extension ("*.*").
    QString defaultSuffix() const;
};
