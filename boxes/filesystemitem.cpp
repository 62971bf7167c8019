#include "boxes/filesystemitem.h"

#include "boxes/fileoperationmanager.h"
#include "boxes/filetypes.h"
#include "core/misc.h"

#include <QFileInfo>
#include <QHash>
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
    static std::mutex lock;
    static QHash<QString, TypeTexts> cache;
    static QLocale language;
    std::lock_guard locker(lock);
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
    return std::make_shared<TQFileSystemItem>(path, parent, ipAddress);
}

TQFileSystemItemPtr TQFileSystemItem::copy() const { return create(m_fullPath, parent(), m_ipAddress); }

void TQFileSystemItem::readLocalFacts()
{
    const TQFileOperationManager::PathFacts facts = TQFileOperationManager::pathFacts(m_fullPath);
    m_modifiedDateDate = facts.modified;
    m_pending |= PendingDate;
    m_isDir = facts.isDirectory;
    if (m_isDir) {
        m_fileSize = QStringLiteral("--");
        m_fileSizeInt = -1;
    } else {
        // All bits set (unreadable) reads as -1 here.
        m_fileSizeInt = qint64(facts.size);
        m_fileSize = sizeText(m_fileSizeInt);
        if (m_fileSizeInt < 0)
            m_fileSizeInt = -1;
    }
    // TQFileTypes::typeOfPath, with the link test already answered.
    const QString type = facts.isAlias ? QStringLiteral("inode/symlink")
                                       : QMimeDatabase().mimeTypeForFile(m_fullPath).name();
    m_fileKind = textsOfType(type).kind;
}

TQFileSystemItemPtr TQFileSystemItem::remoteItem(const QString &folderPath, const QString &ipAddress,
                                                 const QString &name, int type, qint64 size,
                                                 quint64 utime, quint64 ctime)
{
    auto item = std::make_shared<TQFileSystemItem>();
    QString folder = folderPath;
    folder.replace(u'\\', u'/');
    item->m_fullPath = folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
    item->m_relativePath = name;
    item->m_modifiedDateDate = TQMisc::fromWinFileTime(utime);
    item->m_creationDateDate = TQMisc::fromWinFileTime(ctime);
    item->m_ipAddress = ipAddress;
    if (type == 1) {
        item->m_pending = PendingDate;
        item->m_isDir = true;
        item->m_fileSize = QStringLiteral("--");
        item->m_fileSizeInt = -1;
        item->m_fileKind = QStringLiteral("フォルダ");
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
    if (!(m_pending.load(std::memory_order_acquire) & which))
        return;
    std::lock_guard locker(pendingLock());
    const quint8 due = m_pending.load(std::memory_order_relaxed) & which;
    if (due & PendingDate)
        m_modifiedDate = dateText(m_modifiedDateDate);
    if (due & PendingRemoteType) {
        const TypeTexts texts = textsOfType(TQFileOperationManager::UTIfromFilename(m_fullPath));
        m_fileKind = texts.kind;
        m_fileIcon = texts.icon;
    }
    m_pending.fetch_and(quint8(~due), std::memory_order_release);
}

QString TQFileSystemItem::modifiedDate() const
{
    formPending(PendingDate);
    return m_modifiedDate;
}

void TQFileSystemItem::setModifiedDate(const QString &v)
{
    m_pending &= quint8(~PendingDate);
    m_modifiedDate = v;
}

void TQFileSystemItem::setModifiedDateDate(const std::optional<QDateTime> &v)
{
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
    formPending(PendingRemoteType);
    m_fileKind = v;
}

void TQFileSystemItem::setFileIcon(const QString &v)
{
    formPending(PendingRemoteType);
    m_fileIcon = v;
}

void TQFileSystemItem::setFullPath(const QString &v)
{
    formPending(PendingRemoteType);
    m_fullPath = v;
}

TQFileSystemItemPtr TQFileSystemItem::remoteItem(const QString &folderPath, const QString &ipAddress,
                                                 const QVariantMap &entry)
{
    return remoteItem(folderPath, ipAddress, entry.value(QStringLiteral("name")).toString(),
                      entry.value(QStringLiteral("type")).toString().toInt(),
                      entry.value(QStringLiteral("size")).toString().toLongLong(),
                      entry.value(QStringLiteral("utime")).toString().toULongLong(),
                      entry.value(QStringLiteral("ctime")).toString().toULongLong());
}

QString TQFileSystemItem::fileIcon() const
{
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
    static const TQFileSystemItemChildren marker = std::make_shared<TQFileSystemItemList>();
    return marker;
}

TQFileSystemItemChildren TQFileSystemItem::children()
{
    if (!m_children)
        loadChildren();
    else if (m_children != leafMarker() && !isRemote())
        pruneVanishedChildren();
    return m_children;
}

void TQFileSystemItem::loadChildren()
{
    m_expanded = true;
    const bool folder = isRemote() ? m_isDir
                                   : TQFileOperationManager::exists(m_fullPath)
                                         && TQFileOperationManager::isDirectory(m_fullPath);
    if (!folder) {
        m_children = leafMarker();
        return;
    }
    auto list = std::make_shared<TQFileSystemItemList>(
        TQFileOperationManager::listFiles(m_fullPath, m_ipAddress));
    const TQFileSystemItemPtr self = weak_from_this().lock();
    for (const auto &child : *list)
        child->setParent(self);
    m_children = list;
}

void TQFileSystemItem::pruneVanishedChildren()
{
    m_children->removeIf([](const TQFileSystemItemPtr &child) {
        return !TQFileOperationManager::exists(child->fullPath());
    });
}

TQFileSystemItemPtr TQFileSystemItem::childAtIndex(int index)
{
    const auto list = children();
    return index >= 0 && index < list->size() ? list->at(index) : nullptr;
}

int TQFileSystemItem::indexAtChild(const TQFileSystemItemPtr &child)
{
    return int(children()->indexOf(child));
}

int TQFileSystemItem::numberOfChildren()
{
    const auto list = children();
    return list == leafMarker() ? -1 : int(list->size());
}

bool TQFileSystemItem::isLeaf() { return children() == leafMarker(); }

QString TQFileSystemItem::sizeText(qint64 n)
{
    if (n < 0)
        return QStringLiteral("--");
    if (n < 1024)
        return QStringLiteral("%1 バイト").arg(n);
    if (n < 1048576)
        return QStringLiteral("%1 KB").arg(n / 1024);
    if (n < 1073741824)
        return QString::asprintf("%.1f MB", double(n) / 1048576.0);
    return QString::asprintf("%.1f GB", double(n) / 1073741824.0);
}

QString TQFileSystemItem::dateText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("--");
    const QLocale locale;
    const QDateTime local = date->toLocalTime();
    return locale.toString(local.date(), QLocale::LongFormat) + u' '
           + locale.toString(local.time(), QLocale::ShortFormat);
}

namespace {

template <typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareDates(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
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
        return threeWay(a.m_fileSizeInt, b.m_fileSizeInt);
    case SortByKind:
        return QString::compare(a.fileKind(), b.fileKind(), Qt::CaseSensitive);
    default:
        return QString::compare(a.m_relativePath, b.m_relativePath, Qt::CaseSensitive);
    }
}

void TQFileSystemItem::sortItems(TQFileSystemItemList &items, int sortKey, bool ascending)
{
    std::stable_sort(items.begin(), items.end(), [&](const auto &a, const auto &b) {
        const int c = compare(*a, *b, sortKey);
        return ascending ? c < 0 : c > 0;
    });
}
