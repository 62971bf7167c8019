#pragma once

#include "boxes/filesystemitem.h"
#include "boxes/folderlistresult.h"

#include <QList>
#include <QString>
#include <atomic>
#include <optional>

// The member branch of the file operations: what TQFileOperationManager
// hands over when an operation names a member address. The sharing-command
// module installs the one implementation at start-up; until then every
// operation on a member fails (see TQFileOperationManager).
//
// Each call blocks until the member answered or the command's own time
// limits struck, and reports failures itself (alerts, logs), answering as
// the matching TQFileOperationManager operation does; listFolder() alone
// leaves the reporting to its caller.
class TQRemoteFileOperations
{
public:
    virtual ~TQRemoteFileOperations() = default;

    // The old path on success.
    virtual std::optional<QString> renameFile(const QString &path, const QString &toPath,
                                              const QString &ipAddress, bool displayError) = 0;
    // The entries removed, in order, up to the first that stopped the walk.
    virtual QList<TQFileSystemItemPtr> removeFiles(const QList<TQFileSystemItemPtr> &items,
                                                   const QString &ipAddress,
                                                   bool displayError) = 0;
    // The member's item for the new folder, or null.
    virtual TQFileSystemItemPtr makeDirectory(const QString &path, bool autoname, bool hidden,
                                              const QString &ipAddress) = 0;
    // The alias path on success.
    virtual std::optional<QString> makeAlias(const QString &path,
                                             const QString &targetDirectoryPath,
                                             const QString &ipAddress, bool displayError) = 0;
    // Never fails with "none": an empty list after its own alert.
    virtual QList<TQFileSystemItemPtr> listFiles(const QString &path,
                                                 const QString &ipAddress) = 0;
    // The same listing with nothing shown: the failure comes back with its
    // message. cancel (may be null), once set from any thread, ends the
    // conversation at its next receive with code 8. Blocks like the others.
    virtual TQFolderListResult listFolder(const QString &path, const QString &ipAddress,
                                          const std::atomic<bool> *cancel) = 0;
};
