#pragma once

#include "boxes/remotefileoperations.h"

#include <optional>

// The file operations on another member: each sends the matching sharing
// command to the member's server, waits for its end and turns a result
// code into one message of a fixed table.
class TQMemberFileOperations : public TQRemoteFileOperations
{
public:
    // Makes TQFileOperationManager hand member addresses to this branch.
    static void install();

    // The message for a result code, shown in an error alert titled "エラー".
    static QString commandErrorMessage(int code);
    static void showCommandError(int code);

    std::optional<QString> renameFile(const QString &path, const QString &toPath, const QString &ipAddress,
                                      bool displayError) override;
    QList<TQFileSystemItemPtr> removeFiles(const QList<TQFileSystemItemPtr> &items, const QString &ipAddress,
                                           bool displayError) override;
    TQFileSystemItemPtr makeDirectory(const QString &path, bool autoname, bool hidden,
                                      const QString &ipAddress) override;
    std::optional<QString> makeAlias(const QString &path, const QString &targetDirectoryPath,
                                     const QString &ipAddress, bool displayError) override;
    QList<TQFileSystemItemPtr> listFiles(const QString &path, const QString &ipAddress) override;
    TQFolderListResult listFolder(const QString &path, const QString &ipAddress,
                                  const std::atomic<bool> *cancel) override;
    // The free bytes of the disk behind a member's path (its box, or its
    // top); none when the member cannot tell (no drive, no answer).
    static std::optional<quint64> freeSpace(const QString &path, const QString &ipAddress);
    // The message of a failed listing (its own wording, kept from the
    // listing alerts).
    static QString listingErrorMessage(int code);
};
