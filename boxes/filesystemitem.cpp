/*
 * Keeps one file or folder as an item of a tree, with facts from the disk or from a member's
 * reply, and brings its children in line with new listings. m_children is null until it is loaded,
 * the shared leaf marker where there can be no children, or the item's own list. The first local
 * load and reload() both go through mergeChildren(), which changes that list in place, so whoever
 * holds it sees the rows change. Display texts are formed on demand: bits in m_pending tell which
 * are due, and one lock shared by all items guards the forming.
 */
#include "boxes/filesystemitem.h"
#include "core/text.h"

#include "boxes/fileoperationmanager.h"
#include "boxes/filetypes.h"
#include "core/misc.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <mutex>

namespace {

// Guards the forming of pending texts, which const readers on any thread
// may start.
std::mutex &pendingLock()
{
    static std::mutex lock;
    return lock;
}

struct TypeTexts
{
    QString kind;
    QString icon;
};

// The kind and icon of a MIME type, asked of the database once per type
// and language (a listing holds few types, and every lookup walks the
// database and its translations).
TypeTexts textsOfType(const QString &type)
{
    // formPending() comes here holding pendingLock(), so the two locks nest in that order. Code
    // run under this one must not ask an item for its pending texts.
    static std::mutex lock;
    static QHash<QString, TypeTexts> cache;
    static QLocale language;
    std::lock_guard locker(lock);
    // The cached texts belong to the language they were made in, so a changed default locale
    // empties the whole cache.
    if (QLocale() != language) {
        cache.clear();
        language = QLocale();
    }
    const auto it = cache.constFind(type);
    if (it != cache.constEnd())
        return *it;
    TypeTexts texts{TQFileTypes::kindOfType(type), TQFileTypes::iconOfType(type)};
    cache.insert(type, texts);
    return texts;
}

} // namespace

// The parent is only remembered here: the new item is not put into the parent's children list.
TQFileSystemItem::TQFileSystemItem(const QString &path, const TQFileSystemItemPtr &parent,
                                   const QString &ipAddress)
    : m_relativePath(QFileInfo(path).fileName()), m_parent(parent), m_ipAddress(ipAddress),
      m_fullPath(path)
{
    if (ipAddress.isEmpty())
        readLocalFacts();
}

TQFileSystemItemPtr TQFileSystemItem::create(const QString &path, const TQFileSystemItemPtr &parent,
                                             const QString &ipAddress)
{
    // The item has to be owned by a shared_ptr, since mergeChildren() gets the parent pointer for
    // new children from weak_from_this().
    return std::make_shared<TQFileSystemItem>(path, parent, ipAddress);
}

// Children and values given through setters are not carried over.
TQFileSystemItemPtr TQFileSystemItem::copy() const { return create(m_fullPath, parent(), m_ipAddress); }

void TQFileSystemItem::readLocalFacts()
{
    const TQFileOperationManager::PathFacts facts = TQFileOperationManager::pathFacts(m_fullPath);
    m_modifiedDateDate = facts.modified;
    m_pending |= PendingDate;
    m_isDir = facts.isDirectory;
    if (m_isDir) {
        // The pair "--" and -1 stands for a folder's size everywhere, and consistentBelow() checks
        // for it.
        m_fileSize = QStringLiteral("--");
        m_fileSizeInt = -1;
    } else {
        // All bits set (unreadable) reads as -1 here.
        m_fileSizeInt = qint64(facts.size);
        // The text is formed before the number is evened out. Any negative size gives "--" and
        // then -1, so two unreadable sizes compare equal in takeFacts().
        m_fileSize = sizeText(m_fileSizeInt);
        if (m_fileSizeInt < 0)
            m_fileSizeInt = -1;
    }
    // TQFileTypes::typeOfPath, with the link test already answered.
    const QString type = facts.isAlias ? QStringLiteral("inode/symlink")
                                       : QMimeDatabase().mimeTypeForFile(m_fullPath).name();
    // Only the kind is kept. The icon stays empty until fileIcon() looks it up from the path.
    m_fileKind = textsOfType(type).kind;
}

TQFileSystemItemPtr TQFileSystemItem::remoteItem(const QString &folderPath, const QString &ipAddress,
                                                 const QString &name, int type, qint64 size,
                                                 quint64 utime, quint64 ctime)
{
    // The item has no parent yet; mergeChildren() sets it when the entry is taken into a folder.
    auto item = std::make_shared<TQFileSystemItem>();
    QString folder = folderPath;
    // Only the folder part is rewritten: "C:\docs" with the name "a.txt" gives "C:/docs/a.txt". A
    // backslash in the name stays, so that isEntryName() can refuse the entry.
    folder.replace(u'\\', u'/');
    item->m_fullPath = folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
    item->m_relativePath = name;
    item->m_modifiedDateDate = TQMisc::fromWinFileTime(utime);
    item->m_creationDateDate = TQMisc::fromWinFileTime(ctime);
    item->m_ipAddress = ipAddress;
    // A folder's kind and icon do not depend on its name, so only the date text is left pending.
    // The size in the reply is ignored.
    if (type == 1) {
        item->m_pending = PendingDate;
        item->m_isDir = true;
        item->m_fileSize = QStringLiteral("--");
        item->m_fileSizeInt = -1;
        item->m_fileKind = QT_TRANSLATE_NOOP("core", "フォルダ");
        item->m_fileIcon = textsOfType(QStringLiteral("inode/directory")).icon;
        return item;
    }
    item->m_pending = PendingDate | PendingRemoteType;
    item->m_fileSizeInt = size < 0 ? -1 : size;
    item->m_fileSize = sizeText(size);
    return item;
}

void TQFileSystemItem::formPending(quint8 which) const
{
    // The acquire load pairs with the release at the end: a reader that finds the bit cleared also
    // sees the finished text, without taking the lock.
    if (!(m_pending.load(std::memory_order_acquire) & which))
        return;
    std::lock_guard locker(pendingLock());
    // Read again under the lock, because another reader may have formed the text while this one
    // waited.
    const quint8 due = m_pending.load(std::memory_order_relaxed) & which;
    if (due & PendingDate)
        m_modifiedDate = dateText(m_modifiedDateDate);
    if (due & PendingRemoteType) {
        const TypeTexts texts = textsOfType(TQFileOperationManager::UTIfromFilename(m_fullPath));
        m_fileKind = texts.kind;
        m_fileIcon = texts.icon;
    }
    // Cleared only after the texts are written, and only the bits dealt with. With both due (3)
    // and the date asked for (1), 2 remains and the kind and icon stay pending.
    m_pending.fetch_and(quint8(~due), std::memory_order_release);
}

QString TQFileSystemItem::modifiedDate() const
{
    formPending(PendingDate);
    return m_modifiedDate;
}

void TQFileSystemItem::setModifiedDate(const QString &v)
{
    // Dropping the bit keeps a later read from replacing the given text with one formed from the
    // date.
    m_pending &= quint8(~PendingDate);
    m_modifiedDate = v;
}

void TQFileSystemItem::setModifiedDateDate(const std::optional<QDateTime> &v)
{
    // The text is formed from the old date and stays so: changing the date alone does not change
    // what modifiedDate() returns. takeFacts() is the way to renew both.
    formPending(PendingDate);
    m_modifiedDateDate = v;
}

QString TQFileSystemItem::fileKind() const
{
    formPending(PendingRemoteType);
    return m_fileKind;
}

void TQFileSystemItem::setFileKind(const QString &v)
{
    // Kind and icon share one bit. Forming both first gives the icon its value and keeps a later
    // read from overwriting the kind set here.
    formPending(PendingRemoteType);
    m_fileKind = v;
}

void TQFileSystemItem::setFileIcon(const QString &v)
{
    // The same as in setFileKind(), with the roles of kind and icon exchanged.
    formPending(PendingRemoteType);
    m_fileIcon = v;
}

void TQFileSystemItem::setFullPath(const QString &v)
{
    // The pending kind and icon are looked up by path, so they must be formed before the path
    // changes.
    formPending(PendingRemoteType);
    m_fullPath = v;
}

TQFileSystemItemPtr TQFileSystemItem::remoteItem(const QString &folderPath, const QString &ipAddress,
                                                 const QVariantMap &entry)
{
    // A missing field or one that is not a number converts to 0, so an entry without "type"
    // becomes a file and one without "size" an empty file.
    return remoteItem(folderPath, ipAddress, entry.value(QStringLiteral("name")).toString(),
                      entry.value(QStringLiteral("type")).toString().toInt(),
                      entry.value(QStringLiteral("size")).toString().toLongLong(),
                      entry.value(QStringLiteral("utime")).toString().toULongLong(),
                      entry.value(QStringLiteral("ctime")).toString().toULongLong());
}

QString TQFileSystemItem::fileIcon() const
{
    // Comes before the lock, since formPending() takes the same mutex and it is not recursive.
    formPending(PendingRemoteType);
    std::lock_guard locker(pendingLock());
    // A member's path means nothing on this computer's disk: only its
    // name is looked at.
    if (m_fileIcon.isEmpty())
        m_fileIcon = isRemote() ? TQFileTypes::iconOfType(TQFileTypes::typeOfFilename(m_relativePath))
                                : TQFileTypes::iconOfPath(m_fullPath);
    return m_fileIcon;
}

const TQFileSystemItemChildren &TQFileSystemItem::leafMarker()
{
    // Leaves share this one object, so it is recognized by its pointer; an ordinary empty folder
    // has an empty list of its own.
    static const TQFileSystemItemChildren marker = std::make_shared<TQFileSystemItemList>();
    return marker;
}

TQFileSystemItemChildren TQFileSystemItem::children()
{
    // Null means not loaded yet. Once set, the list is handed out without looking at the disk
    // again.
    if (!m_children)
        loadChildren();
    return m_children;
}

void TQFileSystemItem::loadChildren()
{
    m_expanded = true;
    // A local item asks the disk again instead of trusting m_isDir, which dates from when the item
    // was made. A member's item has only its flag to go by.
    const bool folder = isRemote() ? m_isDir
                                   : TQFileOperationManager::exists(m_fullPath)
                                         && TQFileOperationManager::isDirectory(m_fullPath);
    if (!folder) {
        m_children = leafMarker();
        return;
    }
    m_children = std::make_shared<TQFileSystemItemList>();
    // A member's folder waits for a listing: a getter never waits on the
    // network.
    if (isRemote())
        return;
    // Merged without hooks, so an item model is not told of rows that appear through this first
    // load. mergeChildren() also sets m_listed, which stays false for a member's folder until a
    // listing is merged.
    mergeChildren(TQFileOperationManager::listFolder(m_fullPath, QString()).items);
}

// One path component: what a listing may name inside a folder. A
// member's paths also separate with a backslash, so its names may not hold one.
bool TQFileSystemItem::isEntryName(const QString &name, bool remote)
{
    // With these names refused, a listing cannot lead out of its folder. "a\b" is a valid local
    // name but is refused from a member.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !(remote && name.contains(u'\\')) && !name.contains(QChar(0));
}

namespace {

QString folderPathOf(const QString &path, bool remote)
{
    QString p = remote ? QString(path).replace(u'\\', u'/') : path;
    // The root "/" becomes the empty text, so that adding "/" and "etc" still gives "/etc".
    while (p.endsWith(u'/'))
        p.chop(1);
    return p;
}

} // namespace

// The hooks enclose the change: during aboutToRemove the child is still at row, during removed it
// is gone.
void TQFileSystemItem::removeChildAt(int row, const ChildrenHooks &hooks, ChildrenChange &change)
{
    if (hooks.aboutToRemove)
        hooks.aboutToRemove(row);
    // Held here and then in change.removed, so the child outlives its place in the list.
    const TQFileSystemItemPtr child = m_children->takeAt(row);
    child->m_parent.reset();
    change.removed << child;
    if (hooks.removed)
        hooks.removed(row);
}

bool TQFileSystemItem::takeFacts(const TQFileSystemItem &fresh)
{
    // A reader on another thread may be forming the date text from these fields. The lock also
    // keeps formPending() from clearing the bit set below for the new date.
    std::lock_guard locker(pendingLock());
    // False tells the caller that nothing changed, so the row is not reported as updated. Kind and
    // icon are not compared: the merge pairs only items of the same name, both folders or both
    // files.
    if (m_fileSizeInt == fresh.m_fileSizeInt && m_fileSize == fresh.m_fileSize
        && m_modifiedDateDate == fresh.m_modifiedDateDate && m_creationDateDate == fresh.m_creationDateDate)
        return false;
    m_fileSizeInt = fresh.m_fileSizeInt;
    m_fileSize = fresh.m_fileSize;
    m_modifiedDateDate = fresh.m_modifiedDateDate;
    m_creationDateDate = fresh.m_creationDateDate;
    m_pending |= PendingDate; // the date text is formed again when read
    return true;
}

TQFileSystemItem::ChildrenChange TQFileSystemItem::mergeChildren(const TQFileSystemItemList &fresh,
                                                                 const ChildrenHooks &hooks)
{
    // Three passes: drop what is gone, refresh what stays, append what is new. With children a, b
    // and a listing of b, c, row 0 (a) is removed, b moves to row 0 and keeps its object, and c is
    // inserted as row 1. Hooks run in between, so they must not change the children themselves.
    ChildrenChange change;
    if (m_children == leafMarker())
        return change;
    if (!m_children)
        m_children = std::make_shared<TQFileSystemItemList>();
    m_expanded = true;
    m_listed = true;

    // The hash finds entries by name but has no order, so the list beside it keeps the order of
    // the listing.
    QHash<QString, TQFileSystemItemPtr> byName;
    TQFileSystemItemList order;
    for (const TQFileSystemItemPtr &entry : fresh) {
        if (!entry || !isEntryName(entry->relativePath(), isRemote()) || byName.contains(entry->relativePath()))
            continue;
        byName.insert(entry->relativePath(), entry);
        order << entry;
    }
    // A name that turned from file to folder (or back) is another item.
    for (int row = int(m_children->size()) - 1; row >= 0; --row) {
        const TQFileSystemItemPtr &child = m_children->at(row);
        const auto it = byName.constFind(child->relativePath());
        if (it == byName.constEnd() || (*it)->isDir() != child->isDir())
            removeChildAt(row, hooks, change);
    }
    for (int row = 0; row < int(m_children->size()); ++row) {
        const TQFileSystemItemPtr &child = m_children->at(row);
        // Taking the entry out leaves only the new names in byName, which the next loop relies on.
        const TQFileSystemItemPtr entry = byName.take(child->relativePath());
        if (entry && child->takeFacts(*entry)) {
            change.updated << child;
            if (hooks.updated)
                hooks.updated(row);
        }
    }
    // Null if no shared_ptr owns this item; the new children would then have no parent.
    const TQFileSystemItemPtr self = weak_from_this().lock();
    for (const TQFileSystemItemPtr &entry : std::as_const(order))
        if (byName.contains(entry->relativePath())) {
            entry->setParent(self);
            change.added << entry;
        }
    // Without new entries, last would be less than first, and the insertion hooks must not get
    // such a range.
    if (!change.added.isEmpty()) {
        const int first = int(m_children->size());
        const int last = first + int(change.added.size()) - 1;
        if (hooks.aboutToInsert)
            hooks.aboutToInsert(first, last);
        m_children->append(change.added);
        if (hooks.inserted)
            hooks.inserted(first, last);
    }
    return change;
}

TQFileSystemItem::ChildrenChange TQFileSystemItem::pruneVanishedChildren(const ChildrenHooks &hooks)
{
    ChildrenChange change;
    // A folder not loaded yet has nothing to drop; its first children() call reads the disk
    // anyway.
    if (!m_children || m_children == leafMarker() || isRemote())
        return change;
    // From the last row up, as in mergeChildren(), to keep the remaining row numbers valid.
    for (int row = int(m_children->size()) - 1; row >= 0; --row)
        if (!TQFileOperationManager::exists(m_children->at(row)->fullPath()))
            removeChildAt(row, hooks, change);
    return change;
}

TQFolderListResult TQFileSystemItem::reload(const std::atomic<bool> *cancel, const ChildrenHooks &hooks,
                                            ChildrenChange *change)
{
    // For a local folder not loaded before, children() already reads the disk here. change then
    // holds only what differs between that listing and the next.
    if (children() == leafMarker())
        return TQFolderListResult::failure(7, QT_TRANSLATE_NOOP("core", "フォルダーではありません。"));
    TQFolderListResult result = TQFileOperationManager::listFolder(m_fullPath, m_ipAddress, cancel);
    // Merging the items of a failed listing could remove children that still exist. change is left
    // untouched too.
    if (!result.ok())
        return result;
    const ChildrenChange merged = mergeChildren(result.items, hooks);
    if (change)
        *change = merged;
    return result;
}

bool TQFileSystemItem::isConsistent(QString *why) const
{
    QString fault;
    // One list for the whole walk, so an item that hangs in two places is noticed wherever the
    // second one is.
    QList<const TQFileSystemItem *> seen;
    const bool ok = consistentBelow(fault, seen, 0);
    // why is overwritten in either case and ends up empty when no fault is found.
    if (why)
        *why = fault;
    return ok;
}

bool TQFileSystemItem::consistentBelow(QString &why, QList<const TQFileSystemItem *> &seen, int depth) const
{
    const auto fail = [&](const QString &text) {
        // The path of the item where the fault lies is put in front, so the text passes up through
        // the recursion unchanged.
        why = QStringLiteral("%1: %2").arg(m_fullPath, text);
        return false;
    };
    if (seen.contains(this))
        return fail(QStringLiteral("appears twice in the tree"));
    seen << this;
    if (depth > 4096)
        return fail(QStringLiteral("deeper than any folder can be"));
    if (m_isDir && (m_fileSizeInt != -1 || m_fileSize != QStringLiteral("--")))
        return fail(QStringLiteral("a folder with a size"));
    if (!m_isDir && m_fileSize != sizeText(m_fileSizeInt))
        return fail(QStringLiteral("size text %1 for %2 bytes").arg(m_fileSize, QString::number(m_fileSizeInt)));
    // The marker is shared, so a child appended to it by mistake would show under all leaves at
    // once.
    if (!leafMarker()->isEmpty())
        return fail(QStringLiteral("the leaf marker has children"));
    // Not loaded is no fault. The check reads m_children directly, because children() would load
    // the folder.
    if (!m_children)
        return true;
    if (m_children == leafMarker())
        return m_isDir ? fail(QStringLiteral("a folder marked as a leaf")) : true;
    if (!m_isDir)
        return fail(QStringLiteral("a file with a children list"));
    const QString folder = folderPathOf(m_fullPath, isRemote());
    QSet<QString> names;
    for (const TQFileSystemItemPtr &child : std::as_const(*m_children)) {
        if (!child)
            return fail(QStringLiteral("a null child"));
        const QString name = child->relativePath();
        if (child->parent().get() != this)
            return fail(QStringLiteral("child %1 points at another parent").arg(name));
        if (child->ipAddress() != m_ipAddress)
            return fail(QStringLiteral("child %1 is on %2").arg(name, child->ipAddress()));
        if (!isEntryName(name, isRemote()))
            return fail(QStringLiteral("child name %1 is not one path component").arg(name));
        if (names.contains(name))
            return fail(QStringLiteral("child name %1 appears twice").arg(name));
        names.insert(name);
        // Both sides are normalized first: a member's folder "C:\docs\" counts as "C:/docs", and
        // its child a.txt must be at "C:/docs/a.txt".
        if (folderPathOf(child->fullPath(), isRemote()) != folder + u'/' + name)
            return fail(QStringLiteral("child %1 has the path %2").arg(name, child->fullPath()));
        // The child has already filled why, so only the failure is handed on.
        if (!child->consistentBelow(why, seen, depth + 1))
            return false;
    }
    return true;
}

TQFileSystemItemPtr TQFileSystemItem::childAtIndex(int index)
{
    const auto list = children();
    // An index out of range gives null. The marker is empty, so a leaf gives null for any index.
    return index >= 0 && index < list->size() ? list->at(index) : nullptr;
}

int TQFileSystemItem::indexAtChild(const TQFileSystemItemPtr &child)
{
    // Compares pointers: another item object for the same file is not found.
    return int(children()->indexOf(child));
}

int TQFileSystemItem::numberOfChildren()
{
    // May read a local folder from the disk on the first call, as may isLeaf() and the other
    // methods that go through children().
    const auto list = children();
    return list == leafMarker() ? -1 : int(list->size());
}

bool TQFileSystemItem::isLeaf() { return children() == leafMarker(); }

QString TQFileSystemItem::sizeText(qint64 n)
{
    if (n < 0)
        return QStringLiteral("--");
    if (n < 1024)
        return TQText(QT_TRANSLATE_NOOP("core", "%1 バイト")).arg(n).source();
    // Whole units, rounded down: 1536 bytes show as "1 KiB" and 1048575 as "1023 KiB". From
    // 1048576 on there is one rounded decimal, starting with "1.0 MiB".
    if (n < 1048576)
        return QStringLiteral("%1 KiB").arg(n / 1024);
    if (n < 1073741824)
        return QString::asprintf("%.1f MiB", double(n) / 1048576.0);
    return QString::asprintf("%.1f GiB", double(n) / 1073741824.0);
}

QString TQFileSystemItem::dateText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("--");
    const QLocale locale;
    // Converted before date and time are split, as the day may change: 23:30 UTC is 08:30 on the
    // next day at UTC+9.
    const QDateTime local = date->toLocalTime();
    return locale.toString(local.date(), QLocale::LongFormat) + u' '
           + locale.toString(local.time(), QLocale::ShortFormat);
}

namespace {

template <typename T>
int threeWay(const T &a, const T &b)
{
    // Needs only operator<, and unlike a subtraction it cannot overflow for large sizes.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareDates(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    // An item without a date sorts before one with a date, and two without are equal.
    if (!a || !b)
        return threeWay(bool(a), bool(b));
    return threeWay(*a, *b);
}

} // namespace

int TQFileSystemItem::compare(const TQFileSystemItem &a, const TQFileSystemItem &b, int sortKey)
{
    switch (sortKey) {
    case SortByDate:
        return compareDates(a.m_modifiedDateDate, b.m_modifiedDateDate);
    case SortBySize:
        // Folders and unreadable files hold -1 and so come before an empty file in ascending
        // order.
        return threeWay(a.m_fileSizeInt, b.m_fileSizeInt);
    case SortByKind:
        // Uses the getter, since a member's kind may still be pending; the other keys compare
        // stored facts.
        return QString::compare(a.fileKind(), b.fileKind(), Qt::CaseSensitive);
    default:
        // Unknown keys sort by name too. The comparison goes by character code, so "B" comes
        // before "a".
        return QString::compare(a.m_relativePath, b.m_relativePath, Qt::CaseSensitive);
    }
}

void TQFileSystemItem::sortItems(TQFileSystemItemList &items, int sortKey, bool ascending)
{
    // Descending order swaps the test instead of reversing the list, so items with equal keys keep
    // their order both ways. Sorting by name and then by kind thus leaves names in order within a
    // kind. The list must not hold null items.
    std::stable_sort(items.begin(), items.end(), [&](const auto &a, const auto &b) {
        const int c = compare(*a, *b, sortKey);
        return ascending ? c < 0 : c > 0;
    });
}
