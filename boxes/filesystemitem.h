#pragma once

#include "boxes/folderlistresult.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TQFileSystemItem;
using TQFileSystemItemPtr = std::shared_ptr<TQFileSystemItem>;
using TQFileSystemItemList = QList<TQFileSystemItemPtr>;
using TQFileSystemItemChildren = std::shared_ptr<TQFileSystemItemList>;

// One file or folder, on this computer's disk (no member address) or on a
// member's (with its address), as every listing, selection, copy and tree
// walk sees it.
//
// Items are shared (TQFileSystemItemPtr) and equal only to themselves. A
// parent owns its children list; a child points back at its parent weakly,
// so a listing's tree frees itself once nobody holds its root.
//
// "None" for the string fields (ipAddress, tmpPath) is the empty text.
class TQFileSystemItem : public std::enable_shared_from_this<TQFileSystemItem>
{
public:
    // Explorer sort keys.
    enum SortKey { SortByName = 0, SortByDate = 1, SortBySize = 2, SortByKind = 3 };

    // A blank item, filled through the setters (the remote list reader).
    TQFileSystemItem() = default;
    // A local item (empty ipAddress) reads its facts from the disk at once;
    // a remote one only keeps the path: isDir false, size 0, texts empty.
    TQFileSystemItem(const QString &path, const TQFileSystemItemPtr &parent,
                     const QString &ipAddress);
    TQFileSystemItem(const TQFileSystemItem &) = delete;
    TQFileSystemItem &operator=(const TQFileSystemItem &) = delete;

    static TQFileSystemItemPtr create(const QString &path,
                                      const TQFileSystemItemPtr &parent = nullptr,
                                      const QString &ipAddress = {});
    // One entry of a member's file-list reply. folderPath may use "\"
    // separators; utime and ctime are Windows file times; type 1 is a folder.
    static TQFileSystemItemPtr remoteItem(const QString &folderPath, const QString &ipAddress,
                                          const QString &name, int type, qint64 size,
                                          quint64 utime, quint64 ctime);
    // The same from the reader's string record ("name", "type", "size",
    // "utime", "ctime").
    static TQFileSystemItemPtr remoteItem(const QString &folderPath, const QString &ipAddress,
                                          const QVariantMap &entry);

    // A new item for the same path, parent and address, read afresh.
    TQFileSystemItemPtr copy() const;

    QString relativePath() const { return m_relativePath; }
    void setRelativePath(const QString &v) { m_relativePath = v; }
    TQFileSystemItemPtr parent() const { return m_parent.lock(); }
    void setParent(const TQFileSystemItemPtr &v) { m_parent = v; }
    QString fileIcon() const; // an icon theme name; looked up once when not set
    void setFileIcon(const QString &v);
    QString ipAddress() const { return m_ipAddress; }
    void setIpAddress(const QString &v) { m_ipAddress = v; }
    bool isRemote() const { return !m_ipAddress.isEmpty(); }
    QString fullPath() const { return m_fullPath; }
    void setFullPath(const QString &v);
    bool isDir() const { return m_isDir; }
    void setIsDir(bool v) { m_isDir = v; }
    std::optional<QDateTime> modifiedDateDate() const { return m_modifiedDateDate; }
    void setModifiedDateDate(const std::optional<QDateTime> &v);
    QString modifiedDate() const;
    void setModifiedDate(const QString &v);
    QString fileSize() const { return m_fileSize; }
    void setFileSize(const QString &v) { m_fileSize = v; }
    qint64 fileSizeInt() const { return m_fileSizeInt; }
    void setFileSizeInt(qint64 v) { m_fileSizeInt = v; }
    QString fileKind() const;
    void setFileKind(const QString &v);
    bool expanded() const { return m_expanded; }
    QString tmpPath() const { return m_tmpPath; }
    std::optional<QDateTime> creationDateDate() const { return m_creationDateDate; }
    void setCreationDateDate(const std::optional<QDateTime> &v) { m_creationDateDate = v; }

    // The children as far as they are known, without waiting for a member:
    // a local folder is read from the disk on the first call; a member's
    // folder is empty until a listing is merged in (TQFolderListing, or
    // reload()). The rows change only through mergeChildren(),
    // pruneVanishedChildren() and reload(), never behind a reader's back.
    // The same list object every time.
    //
    // A tree is changed on one thread at a time (a view's, normally the
    // main thread); listings run elsewhere and merge on that thread.
    TQFileSystemItemChildren children();
    // A listing has been merged in (a local folder: its children were read).
    bool listed() const { return m_listed; }
    // Children set from elsewhere than a listing (search results) count
    // as listed, so that a view shows them.
    void markListed() { m_listed = true; }
    // A name that may stand as one entry of a folder: one path component
    // (for a member's folder also without "\\").
    static bool isEntryName(const QString &name, bool remote);

    // What a change of the children did, each item once.
    struct ChildrenChange
    {
        TQFileSystemItemList removed; // no longer children; their parent is cleared
        TQFileSystemItemList added;   // appended, in listing order
        TQFileSystemItemList updated; // kept, with new size or dates
        bool changed() const { return !removed.isEmpty() || !added.isEmpty() || !updated.isEmpty(); }
    };
    // Told around each row change, for item models: a removal one row at a
    // time (the row as it was), an insertion as one block at the end.
    struct ChildrenHooks
    {
        std::function<void(int row)> aboutToRemove;
        std::function<void(int row)> removed;
        std::function<void(int first, int last)> aboutToInsert;
        std::function<void(int first, int last)> inserted;
        std::function<void(int row)> updated;
    };
    // Brings the children in line with a fresh listing of this folder. A
    // child whose name is still listed, as the same kind, keeps its object
    // (and so its own children, its expansion and any selection holding it)
    // and takes the listed size and dates; the others leave; new names are
    // appended. Entries whose name is not one path component, and repeated
    // names after the first, are dropped. Nothing happens to a leaf.
    ChildrenChange mergeChildren(const TQFileSystemItemList &fresh, const ChildrenHooks &hooks = {});
    // Local folders: drops the children that have vanished from the disk.
    // A member's folder changes only by a listing.
    ChildrenChange pruneVanishedChildren(const ChildrenHooks &hooks = {});
    // Lists the folder now (blocking on a member, up to its time limits)
    // and merges the entries in; on failure the children stay as they were
    // and the result tells why. Nothing is shown.
    TQFolderListResult reload(const std::atomic<bool> *cancel = nullptr, const ChildrenHooks &hooks = {},
                              ChildrenChange *change = nullptr);

    // The tree below this item holds together: every loaded child points
    // back at its parent and has the parent's address, its path is the
    // parent's path and its name, its name is one path component and unique
    // in its folder, a leaf is a file and a file is a leaf, the size texts
    // match the sizes, and no item appears twice. why gets the first fault.
    bool isConsistent(QString *why = nullptr) const;
    void setChildren(const TQFileSystemItemChildren &v) { m_children = v; }
    TQFileSystemItemPtr childAtIndex(int index);
    int indexAtChild(const TQFileSystemItemPtr &child); // -1 when not a child
    int numberOfChildren();                              // -1 for a leaf
    bool isLeaf();
    // The one empty list that marks "no children"; compared by identity and
    // never changed.
    static const TQFileSystemItemChildren &leafMarker();

    // Forms (and reserves on disk) a new scratch path for a local copy.
    // False when the private scratch folder cannot be had (logged).
    bool makeTmpPath();

    // The sizes as shown: "n バイト", "n KB", "n.n MB", "n.n GB"; "--" below 0.
    static QString sizeText(qint64 size);
    // A date as shown: the user's locale, long date and short time; "--" for none.
    static QString dateText(const std::optional<QDateTime> &date);

    // < 0, 0, > 0 as a sorts before, with or after b by the key.
    static int compare(const TQFileSystemItem &a, const TQFileSystemItem &b, int sortKey);
    static void sortItems(TQFileSystemItemList &items, int sortKey, bool ascending);

    // Pasteboard form: one record of strings per item, in order.
    static QString pasteboardType() { return QStringLiteral("TQFileSystemItemPBoardType"); }
    static QList<QMap<QString, QString>> pasteboardRecords(const TQFileSystemItemList &items);
    static TQFileSystemItemList itemsFromPasteboardRecords(
        const QList<QMap<QString, QString>> &records);
    static QByteArray pasteboardData(const TQFileSystemItemList &items);
    static TQFileSystemItemList itemsFromPasteboardData(const QByteArray &data);

private:
    // Texts only a display needs (the date text; the kind and icon of a
    // member's file, which mean a MIME lookup by name) are formed when first
    // read, from the facts as they were when the item was made: a listing of
    // ten thousand entries is shown a screenful at a time. A setter of a fact
    // such a text derives from forms the text first, so it still answers
    // what it would have answered at once.
    enum Pending : quint8 { PendingDate = 1, PendingRemoteType = 2 };
    void formPending(quint8 which) const;

    void readLocalFacts();
    void loadChildren();
    void removeChildAt(int row, const ChildrenHooks &hooks, ChildrenChange &change);
    bool takeFacts(const TQFileSystemItem &fresh);
    bool consistentBelow(QString &why, QList<const TQFileSystemItem *> &seen, int depth) const;

    QString m_relativePath;
    std::weak_ptr<TQFileSystemItem> m_parent;
    TQFileSystemItemChildren m_children;
    mutable QString m_fileIcon;
    mutable std::atomic<quint8> m_pending{0};
    QString m_ipAddress;
    QString m_fullPath;
    bool m_isDir = false;
    std::optional<QDateTime> m_modifiedDateDate;
    mutable QString m_modifiedDate;
    QString m_fileSize;
    qint64 m_fileSizeInt = 0;
    mutable QString m_fileKind;
    bool m_expanded = false;
    bool m_listed = false;
    QString m_tmpPath;
    std::optional<QDateTime> m_creationDateDate;
};
