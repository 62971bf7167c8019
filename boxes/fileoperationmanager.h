#pragma once

#include "boxes/filesystemitem.h"
#include "boxes/folderlistresult.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

class TQRemoteFileOperations;

// The one entry for creating, renaming, removing and listing files, and
// for the facts the rest of the system needs about local paths.
//
// Every changing operation takes a member address: empty means this
// computer's disk; a non-empty address hands the operation to the installed
// TQRemoteFileOperations. Nothing here keeps state or throws; each failure
// is logged, shown through TQAlert where the operation says so, and ends in
// the "none" answer (std::nullopt, a null item, a shorter list).
//
// Folders are created with the requested mode 0777 and files (makeFile)
// with 0666, so the user's umask decides what they finally get.
class TQFileOperationManager
{
public:
    TQFileOperationManager() = delete;

    // The old path on success.
    static std::optional<QString> renameFile(const QString &path, const QString &toPath,
                                             const QString &ipAddress, bool displayError = true);

    // The entries removed, in order; an entry that did not exist counts as
    // removed; the walk stops at the first entry that cannot be removed.
    static QStringList removeFiles(const QStringList &paths, const QString &ipAddress,
                                   bool displayError = true);
    static QList<TQFileSystemItemPtr> removeFiles(const QList<TQFileSystemItemPtr> &items,
                                                  const QString &ipAddress,
                                                  bool displayError = true);

    // Creates or replaces the file as a whole: the bytes go to a temporary
    // file beside it that is synced and renamed over the old one, so a crash
    // or a full disk leaves either the old file or the new one. Local only.
    static std::optional<QString> makeFile(const QString &path, const QByteArray &contents);

    // The new folder's item; an existing folder counts as made.
    static TQFileSystemItemPtr makeDirectory(const QString &path, bool autoname, bool hidden,
                                             const QString &ipAddress);

    // A symbolic link named aliasName(<source name>) in the folder; the
    // (possibly renumbered) link path on success.
    static std::optional<QString> makeAlias(const QString &path,
                                            const QString &targetDirectoryPath,
                                            const QString &ipAddress, bool displayError = true);

    // A path at which nothing exists: the path itself, else "<name> 2",
    // "<name> 3", ... (before the extension when checkExtension is set).
    static QString autoname(const QString &path, bool checkExtension);
    // The name of an alias of an item: "<name> のエイリアス" under Japanese,
    // the English catalogue's "<name> alias" otherwise. It names a file, so
    // it is made in the language of this run, here.
    static QString aliasName(const QString &itemName);
    // folder + "/" + name, with one separator however folder ends.
    static QString joinPath(const QString &folder, const QString &name);

    // The folder's entries as items, in the file system's order; never
    // fails with "none". An empty path with no address gives no entries.
    static QList<TQFileSystemItemPtr> listFiles(const QString &path, const QString &ipAddress);
    // The same entries, with nothing shown: a folder that cannot be read
    // comes back as a result code and its message. For a member it blocks
    // until the member answered (cancel, when set, ends it sooner); the
    // non-blocking form is TQFolderListing.
    static TQFolderListResult listFolder(const QString &path, const QString &ipAddress,
                                         const std::atomic<bool> *cancel = nullptr);

    // Facts about local paths. A symbolic link is looked at itself, never
    // through: it exists even when its target is gone, and is no folder.
    static bool exists(const QString &path);
    static bool isDirectory(const QString &path);
    static bool isAlias(const QString &path);
    static std::optional<QString> destinationPath(const QString &path);
    static std::optional<QDateTime> creationDate(const QString &path);
    static std::optional<QDateTime> modificationDate(const QString &path);
    // All 64 bits set when the size cannot be read.
    static quint64 fileSize(const QString &path);
    // What exists, isDirectory, isAlias, fileSize and modificationDate
    // answer, read with one look at the path (a listing asks all of them
    // for every entry); logged as they log when the path cannot be read.
    struct PathFacts
    {
        bool exists = false;
        bool isDirectory = false;
        bool isAlias = false;
        quint64 size = ~quint64(0);
        std::optional<QDateTime> modified;
    };
    static PathFacts pathFacts(const QString &path);
    // 0 when the volume cannot be asked.
    static quint64 diskTotalSpace(const QString &path);
    static quint64 diskFreeSpace(const QString &path);

    // The MIME type name standing for a name's extension (this system's
    // type identifiers).
    static QString UTIfromFilename(const QString &fileName);
    static QString UTIfromFilenameExtension(const QString &extension);

    // The member branch (not owned); null until the sharing commands install it.
    static void setRemoteOperations(TQRemoteFileOperations *remote);
    static TQRemoteFileOperations *remoteOperations();

private:
    static std::optional<QString> renameLocal(const QString &path, const QString &toPath,
                                              bool displayError);
    static QList<TQFileSystemItemPtr> removeLocal(const QList<TQFileSystemItemPtr> &items,
                                                  bool displayError);
    static TQFileSystemItemPtr makeDirectoryLocal(const QString &path, bool autoname, bool hidden);
    static std::optional<QString> makeAliasLocal(const QString &path, const QString &aliasPath,
                                                 bool displayError);
    static QList<TQFileSystemItemPtr> listLocal(const QString &path);
    static TQFolderListResult listLocalFolder(const QString &path, const std::atomic<bool> *cancel);
    static TQRemoteFileOperations *remoteFor(const QString &operation, const QString &ipAddress,
                                             bool displayError);
};
