#pragma once

#include <QString>

/// How an operation of the script-creation area on a file ended, so that the window can tell the user
/// when a file could not be written or read rather than leave the failure for a success.
struct FileOutcome
{
    enum class End {
        Done,      ///< the file was written or read
        Cancelled, ///< no file was chosen: nothing was done
        Failed,    ///< the file could not be written or read: `message` says which and why
    };
    End end = End::Done;
    QString message;

    static FileOutcome done() { return {}; }
    static FileOutcome cancelled() { return {End::Cancelled, {}}; }
    static FileOutcome failed(const QString& message) { return {End::Failed, message}; }

    explicit operator bool() const { return end == End::Done; }
};
