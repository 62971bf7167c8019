/*
 * Turns a tree of file items into rows for the explorer's views, and sorts those rows. A folder is
 * listed asynchronously by its own TQFolderListing; the listing's results reach the tree through
 * hooks that wrap each row change in Qt's begin and end calls, and the proxy then sorts the rows
 * into place. Indexes carry a bare item pointer, so they hold good only while the tree keeps that
 * item. m_listings and m_quiet share the raw folder pointer as key: the first holds the running
 * listings, the second marks those the user need not see as loading.
 */
#include "ui/explorer/fileitemmodel.h"

#include "boxes/folderlisting.h"

#include "core/translation.h"
#include "ui/controls/fileicons.h"
#include "ui/controls/plaintext.h"

#include <QApplication>
#include <QCollator>
#include <QIcon>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStyle>

namespace {
// Null for an invalid index, which stands for the shown root; callers put m_root in its place or
// give up.
TQFileSystemItem *raw(const QModelIndex &index)
{
    return static_cast<TQFileSystemItem *>(index.internalPointer());
}

// The children of a folder as rows; a folder not yet listed has none.
TQFileSystemItemList *rowsOf(TQFileSystemItem *folder)
{
    if (!folder || !folder->listed())
        return nullptr;
    const TQFileSystemItemChildren children = folder->children();
    if (!children || children == TQFileSystemItem::leafMarker())
        return nullptr;
    // The local shared pointer ends here, so the list lives on only through the folder. Use the
    // result at once and don't keep it across a merge or setChildren.
    return children.get();
}
} // namespace

TQFileItemModel::TQFileItemModel(QObject *parent) : QAbstractItemModel(parent) {}

TQFileItemModel::~TQFileItemModel()
{
    // A listing given up posts nothing more.
    qDeleteAll(m_listings);
}

// Old listings are deleted inside the reset, so none can report row changes against the new root.
// The new listing starts only after endResetModel, because its hooks begin row changes of their
// own. A null folder leaves the model empty.
void TQFileItemModel::setRoot(const TQFileSystemItemPtr &folder)
{
    beginResetModel();
    qDeleteAll(m_listings);
    m_listings.clear();
    m_quiet.clear();
    m_root = folder;
    endResetModel();
    Q_EMIT loadingChanged(false);
    if (folder)
        list(folder);
}

// Shows a ready-made set of items without running a listing. The holder must not be null, and it
// has to be marked listed, since rowsOf gives no rows for a folder that isn't.
void TQFileItemModel::showItems(const TQFileSystemItemPtr &holder, const TQFileSystemItemList &items)
{
    beginResetModel();
    qDeleteAll(m_listings);
    m_listings.clear();
    m_quiet.clear();
    holder->setChildren(std::make_shared<TQFileSystemItemList>(items));
    holder->markListed();
    m_root = holder;
    endResetModel();
    Q_EMIT loadingChanged(false);
}

TQFileSystemItemList TQFileItemModel::shownFolders() const
{
    if (!m_root)
        return {};
    // Depth first, the shown folder first.
    TQFileSystemItemList folders{m_root};
    // The list is also the work queue: found folders are appended while the loop runs, hence an
    // index and not iterators. With A and B in the root and C in A, the result is root, A, B, C.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (TQFileSystemItemList *rows = rowsOf(folders[i].get()))
            for (const auto &child : *rows)
                if (child->isDir() && child->listed())
                    folders << child;
    }
    return folders;
}

void TQFileItemModel::refresh(bool quiet, bool restart)
{
    // Every folder whose rows are shown takes its fresh entries.
    for (const auto &f : shownFolders())
        list(f, quiet, restart);
}

// Keeps at most one listing per folder. A quiet call leaves a running listing alone unless restart
// is set; a call that isn't quiet starts it again and makes it count as loading.
void TQFileItemModel::list(const TQFileSystemItemPtr &folder, bool quiet, bool restart)
{
    if (!folder)
        return;
    TQFileSystemItem *key = folder.get();
    const bool running = m_listings.contains(key);
    if (quiet && running && !restart)
        return; // a listing under way answers soon enough
    // A listing the user waits for stays one when it starts again quietly.
    if (quiet && running && !m_quiet.contains(key))
        quiet = false;
    // Read before the lookup below adds an entry, so that loadingChanged goes out only on a real
    // change of state.
    const bool wasLoading = loading();
    TQFolderListing *&listing = m_listings[key];
    if (!listing) {
        listing = new TQFolderListing(this);
        listing->setHooks(hooksFor(folder));
        const std::weak_ptr<TQFileSystemItem> weak = folder;
        // Connected once, when the listing is created; a restart reuses the connection. The folder
        // is held weakly, so a running listing doesn't keep it alive.
        connect(listing, &TQFolderListing::finished, this,
                [this, weak, key](const TQFolderListResult &result, const TQFileSystemItem::ChildrenChange &) {
                    const bool wasLoading = loading();
                    // The entry goes before listed is emitted, so a receiver may list the same
                    // folder again. deleteLater is needed because this runs inside the listing's
                    // own signal.
                    if (TQFolderListing *done = m_listings.take(key))
                        done->deleteLater();
                    m_quiet.remove(key);
                    if (const auto f = weak.lock())
                        Q_EMIT listed(f, result.code, result.message);
                    // Asked again after listed, whose receivers may have started another listing;
                    // then loading goes on and no false is sent.
                    if (wasLoading && !loading())
                        Q_EMIT loadingChanged(false);
                });
    }
    if (quiet)
        m_quiet.insert(key);
    else
        m_quiet.remove(key);
    listing->start(folder);
    if (!wasLoading && loading())
        Q_EMIT loadingChanged(true);
}

void TQFileItemModel::appendChild(const TQFileSystemItemPtr &folder, const TQFileSystemItemPtr &child)
{
    if (!folder || !child || !folder->listed())
        return;
    // Works on a copy: putting the child straight into the folder's list would add a row the views
    // were not told of. The merge reports it through the hooks.
    TQFileSystemItemList fresh = *folder->children();
    for (const auto &c : fresh)
        if (c->relativePath() == child->relativePath())
            return;
    fresh << child;
    folder->mergeChildren(fresh, hooksFor(folder));
}

// The calls must come in pairs around the change: beginRemoveRows while the row still exists,
// endRemoveRows once it is gone, and likewise for inserts.
TQFileSystemItem::ChildrenHooks TQFileItemModel::hooksFor(const std::weak_ptr<TQFileSystemItem> &weak)
{
    // The folder's index is looked up when each change comes: rows above it
    // may have moved meanwhile.
    TQFileSystemItem::ChildrenHooks h;
    h.aboutToRemove = [this, weak](int row) {
        if (const auto f = weak.lock())
            beginRemoveRows(parentIndexOf(f.get()), row, row);
    };
    h.removed = [this](int) { endRemoveRows(); };
    h.aboutToInsert = [this, weak](int first, int last) {
        if (const auto f = weak.lock())
            beginInsertRows(parentIndexOf(f.get()), first, last);
    };
    h.inserted = [this](int, int) { endInsertRows(); };
    h.updated = [this, weak](int row) {
        if (const auto f = weak.lock()) {
            const QModelIndex p = parentIndexOf(f.get());
            Q_EMIT dataChanged(index(row, 0, p), index(row, ColumnCount - 1, p));
        }
    };
    return h;
}

// Gives the index of the folder's own row, to serve as parent for its children. Invalid means the
// shown root, but also a folder not found among its parent's rows. The search runs through the
// siblings, so its cost grows with their number.
QModelIndex TQFileItemModel::parentIndexOf(TQFileSystemItem *folder) const
{
    if (!folder || folder == m_root.get())
        return {};
    const TQFileSystemItemPtr up = folder->parent();
    TQFileSystemItemList *rows = rowsOf(up.get());
    if (!rows)
        return {};
    for (int row = 0; row < rows->size(); ++row)
        if (rows->at(row).get() == folder)
            return createIndex(row, 0, folder);
    return {};
}

TQFileSystemItemPtr TQFileItemModel::itemAt(const QModelIndex &index) const
{
    TQFileSystemItem *item = raw(index);
    return item ? item->shared_from_this() : nullptr;
}

// parentIndexOf finds the row of any item, not just a folder, by way of its parent. If that fails,
// the root's rows are searched directly.
QModelIndex TQFileItemModel::indexOf(const TQFileSystemItemPtr &item, int column) const
{
    const QModelIndex i = parentIndexOf(item.get());
    if (!i.isValid()) {
        // A top-level row.
        if (TQFileSystemItemList *rows = rowsOf(m_root.get()))
            for (int row = 0; row < rows->size(); ++row)
                if (rows->at(row) == item)
                    return createIndex(row, column, item.get());
        return {};
    }
    return i.siblingAtColumn(column);
}

QModelIndex TQFileItemModel::index(int row, int column, const QModelIndex &parent) const
{
    TQFileSystemItem *folder = parent.isValid() ? raw(parent) : m_root.get();
    TQFileSystemItemList *rows = rowsOf(folder);
    if (!rows || row < 0 || row >= rows->size() || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column, rows->at(row).get());
}

// A top-level item's parent is m_root, for which parentIndexOf gives the invalid index Qt expects.
QModelIndex TQFileItemModel::parent(const QModelIndex &child) const
{
    TQFileSystemItem *item = raw(child);
    if (!item)
        return {};
    const TQFileSystemItemPtr up = item->parent();
    return parentIndexOf(up.get());
}

int TQFileItemModel::rowCount(const QModelIndex &parent) const
{
    // Only the first column has children, as Qt's tree views expect.
    if (parent.column() > 0)
        return 0;
    TQFileSystemItemList *rows = rowsOf(parent.isValid() ? raw(parent) : m_root.get());
    return rows ? int(rows->size()) : 0;
}

int TQFileItemModel::columnCount(const QModelIndex &) const { return ColumnCount; }

bool TQFileItemModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return bool(m_root);
    if (parent.column() > 0)
        return false;
    TQFileSystemItem *item = raw(parent);
    if (!item->isDir())
        return false;
    TQFileSystemItemList *rows = rowsOf(item);
    // A folder with no known rows answers true, so that the view offers to expand it and then asks
    // canFetchMore. Once listed with an empty list, it loses the expander.
    return !rows || !rows->isEmpty();
}

bool TQFileItemModel::canFetchMore(const QModelIndex &parent) const
{
    TQFileSystemItem *item = parent.isValid() ? raw(parent) : nullptr;
    // The root is left out because setRoot lists it. The check on m_listings keeps repeated
    // requests from the view from restarting a running listing.
    return item && item->isDir() && !item->listed() && !m_listings.contains(item);
}

void TQFileItemModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        list(itemAt(parent));
}

QIcon TQFileItemModel::iconOf(const TQFileSystemItem &item)
{
    if (item.isDir())
        return TQFileIcons::icon(item.relativePath(), true);
    // The item names its type by the type's icon name ("application-pdf"
    // for application/pdf; a link on this disk is "inode-symlink").
    const QString name = item.fileIcon();
    if (name == QLatin1String("inode-symlink"))
        return TQFileIcons::icon(item.relativePath(), false, true);
    static const QMimeDatabase db;
    QMimeType type;
    // Only the first dash becomes a slash: "application-x-tar" gives "application/x-tar".
    if (const qsizetype dash = name.indexOf(u'-'); dash > 0)
        type = db.mimeTypeForName(name.left(dash) + u'/' + name.mid(dash + 1));
    // An unknown or default type falls back to the name's extension; the file's content is not
    // read, as the item may lie on another member.
    if (!type.isValid() || type.isDefault())
        type = db.mimeTypeForFile(item.relativePath(), QMimeDatabase::MatchExtension);
    return TQFileIcons::icon(type);
}

QString TQFileItemModel::dateTextOf(const TQFileSystemItem &item)
{
    // Without a valid date, the item's own date text is shown as it came.
    const auto date = item.modifiedDateDate();
    if (!date || !date->isValid())
        return item.modifiedDate();
    return QLocale().toString(date->toLocalTime(), QLocale::ShortFormat);
}

QString TQFileItemModel::sizeTextOf(const TQFileSystemItem &item)
{
    const qint64 n = item.fileSizeInt();
    // Files from 0 to 1023 bytes show the exact count, so 512 is put into the translated pattern;
    // folders, negative sizes and larger files use the item's own text.
    if (!item.isDir() && n >= 0 && n < 1024)
        return TQTranslation::core(QStringLiteral("%1 バイト")).arg(n);
    return item.fileSize();
}

QString TQFileItemModel::kindTextOf(const TQFileSystemItem &item)
{
    // A member's folder carries the fixed Japanese word.
    const QString kind = item.fileKind();
    return item.isDir() && kind == QStringLiteral("フォルダ") ? TQTranslation::core(kind) : kind;
}

// With base "/a/box", the item "/a/box/docs/x.txt" gives "docs", and one directly in the base
// gives an empty text. The slash added for the comparison keeps "/a/box2" from counting as inside
// the base.
QString TQFileItemModel::folderTextOf(const TQFileSystemItem &item) const
{
    QString folder = item.fullPath();
    folder.truncate(qMax<qsizetype>(0, folder.lastIndexOf(u'/')));
    if (!m_folderBase.isEmpty() && (folder == m_folderBase || folder.startsWith(m_folderBase + u'/')))
        folder = folder.mid(m_folderBase.size());
    while (folder.startsWith(u'/'))
        folder.remove(0, 1);
    return folder;
}

QVariant TQFileItemModel::data(const QModelIndex &index, int role) const
{
    TQFileSystemItem *item = raw(index);
    if (!item)
        return {};
    // A plain pointer without ownership, as TQNameEditDelegate reads it; use it at once.
    if (role == ItemRole)
        return QVariant::fromValue(static_cast<void *>(item));
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case NameColumn:
            return item->relativePath();
        case ModDateColumn:
            return dateTextOf(*item);
        case SizeColumn:
            return sizeTextOf(*item);
        case KindColumn:
            return kindTextOf(*item);
        case FolderColumn:
            return folderTextOf(*item);
        default:
            return QString();
        }
    }
    if (role == Qt::ToolTipRole) {
        // Names come from other members: shown as they are, never as markup.
        QString text = data(index, Qt::DisplayRole).toString();
        if (index.column() == NameColumn && m_showsFolders)
            text += u'\n' + folderTextOf(*item);
        return TQPlainText::toolTip(text);
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return iconOf(*item);
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TQFileItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Without a renameItem hook every edit is refused. No dataChanged is emitted here, so the
    // renaming itself has to bring the row up to date.
    if (role != Qt::EditRole || index.column() != NameColumn || !renameItem)
        return false;
    return renameItem(value.toString(), itemAt(index));
}

QVariant TQFileItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("名前");
    case ModDateColumn:
        return tr("変更日");
    case SizeColumn:
        return tr("サイズ");
    case KindColumn:
        return tr("種類");
    case FolderColumn:
        return tr("場所");
    default:
        return {};
    }
}

Qt::ItemFlags TQFileItemModel::flags(const QModelIndex &index) const
{
    // Only the empty space carries the drop flag. The views judge drops onto rows themselves, in
    // their own drag and drop handlers.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == NameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList TQFileItemModel::mimeTypes() const
{
    return {TQFileSystemItem::pasteboardType(), QStringLiteral("text/uri-list")};
}

// A selected row arrives as one index per column, so only the name column is counted, or an item
// would be dragged several times. On null, the view starts no drag.
QMimeData *TQFileItemModel::mimeData(const QModelIndexList &indexes) const
{
    TQFileSystemItemList items;
    for (const QModelIndex &i : indexes)
        if (i.column() == NameColumn)
            if (const auto item = itemAt(i))
                items << item;
    return makeMimeData ? makeMimeData(items) : nullptr;
}

// The locale is kept beside the collator to show when the collator is out of date.
struct TQExplorerSortModel::Collation
{
    QLocale locale;
    QCollator collator;
};

TQExplorerSortModel::TQExplorerSortModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Rows that a listing inserts or updates later are sorted into place without a new sort call.
    setDynamicSortFilter(true);
    setRecursiveFilteringEnabled(false);
}

// Defined here, where Collation is complete, as its unique_ptr needs to delete it.
TQExplorerSortModel::~TQExplorerSortModel() = default;

void TQExplorerSortModel::setFoldersFirst(bool first)
{
    if (first == m_foldersFirst)
        return;
    m_foldersFirst = first;
    // The proxy can't tell that lessThan now answers differently, so the order is rebuilt.
    invalidate();
}

// Numeric mode puts "file2" before "file10". Names the collator holds equal, such as "Readme" and
// "readme", are settled by character code, so different texts don't tie.
int TQExplorerSortModel::compareTexts(const QString &a, const QString &b) const
{
    // The user's locale may change while the pane lives (the language
    // setting): the collator follows it.
    const QLocale locale;
    if (!m_collation || m_collation->locale != locale) {
        m_collation = std::make_unique<Collation>(Collation{locale, QCollator(locale)});
        m_collation->collator.setNumericMode(true);
        m_collation->collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    const int c = m_collation->collator.compare(a, b);
    return c != 0 ? c : QString::compare(a, b, Qt::CaseSensitive);
}

// Equal dates, sizes or kinds fall back to the name, which is also the default key. Kinds are
// compared by the text shown, dates and sizes by the item's own comparison.
int TQExplorerSortModel::compareKeys(const TQFileSystemItem &a, const TQFileSystemItem &b, int key) const
{
    int c = 0;
    switch (key) {
    case TQFileSystemItem::SortByDate:
    case TQFileSystemItem::SortBySize:
        c = TQFileSystemItem::compare(a, b, key);
        break;
    case TQFileSystemItem::SortByKind:
        c = compareTexts(TQFileItemModel::kindTextOf(a), TQFileItemModel::kindTextOf(b));
        break;
    default:
        break;
    }
    return c != 0 ? c : compareTexts(a.relativePath(), b.relativePath());
}

// Needs source indexes from TQFileItemModel, whose internal pointers are the items. In a
// descending sort, a folder against a file answers false and the reverse true, which the turned
// order makes folder first. The column is clamped to the known keys: -1, for no sorting, counts as
// the name.
bool TQExplorerSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *a = static_cast<const TQFileSystemItem *>(left.internalPointer());
    const auto *b = static_cast<const TQFileSystemItem *>(right.internalPointer());
    if (!a || !b)
        return false;
    // Folders stay first whichever way the rest runs: the view turns the
    // answer round for a descending sort.
    if (m_foldersFirst && a->isDir() != b->isDir())
        return sortOrder() == Qt::AscendingOrder ? a->isDir() : b->isDir();
    // The column sorted on is the sort key (name, date, size, kind).
    return compareKeys(*a, *b, qBound<int>(TQFileSystemItem::SortByName, sortColumn(), TQFileSystemItem::SortByKind)) < 0;
}
