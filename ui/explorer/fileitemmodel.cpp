#include "ui/explorer/fileitemmodel.h"

#include "boxes/folderlisting.h"
#include "ui/controls/plaintext.h"

#include <QApplication>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

namespace {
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
    return children.get();
}
} // namespace

TQFileItemModel::TQFileItemModel(QObject *parent) : QAbstractItemModel(parent) {}

TQFileItemModel::~TQFileItemModel()
{
    // A listing given up posts nothing more.
    qDeleteAll(m_listings);
}

void TQFileItemModel::setRoot(const TQFileSystemItemPtr &folder)
{
    beginResetModel();
    qDeleteAll(m_listings);
    m_listings.clear();
    m_root = folder;
    endResetModel();
    Q_EMIT loadingChanged(false);
    if (folder)
        list(folder);
}

void TQFileItemModel::showItems(const TQFileSystemItemPtr &holder, const TQFileSystemItemList &items)
{
    beginResetModel();
    qDeleteAll(m_listings);
    m_listings.clear();
    holder->setChildren(std::make_shared<TQFileSystemItemList>(items));
    holder->markListed();
    m_root = holder;
    endResetModel();
    Q_EMIT loadingChanged(false);
}

void TQFileItemModel::refresh()
{
    if (!m_root)
        return;
    // Depth first, the shown folder first: every folder whose rows are
    // shown takes its fresh entries.
    QList<TQFileSystemItemPtr> folders{m_root};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (TQFileSystemItemList *rows = rowsOf(folders[i].get()))
            for (const auto &child : *rows)
                if (child->isDir() && child->listed())
                    folders << child;
    }
    for (const auto &f : folders)
        list(f);
}

void TQFileItemModel::list(const TQFileSystemItemPtr &folder)
{
    if (!folder)
        return;
    TQFolderListing *&listing = m_listings[folder.get()];
    if (!listing) {
        listing = new TQFolderListing(this);
        listing->setHooks(hooksFor(folder));
        const std::weak_ptr<TQFileSystemItem> weak = folder;
        TQFileSystemItem *key = folder.get();
        connect(listing, &TQFolderListing::finished, this,
                [this, weak, key](const TQFolderListResult &result, const TQFileSystemItem::ChildrenChange &) {
                    if (TQFolderListing *done = m_listings.take(key))
                        done->deleteLater();
                    if (const auto f = weak.lock())
                        Q_EMIT listed(f, result.code, result.message);
                    if (m_listings.isEmpty())
                        Q_EMIT loadingChanged(false);
                });
    }
    const bool wasLoading = m_listings.size() > 1 || listing->running();
    listing->start(folder);
    if (!wasLoading)
        Q_EMIT loadingChanged(true);
}

void TQFileItemModel::appendChild(const TQFileSystemItemPtr &folder, const TQFileSystemItemPtr &child)
{
    if (!folder || !child || !folder->listed())
        return;
    TQFileSystemItemList fresh = *folder->children();
    for (const auto &c : fresh)
        if (c->relativePath() == child->relativePath())
            return;
    fresh << child;
    folder->mergeChildren(fresh, hooksFor(folder));
}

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
    return !rows || !rows->isEmpty();
}

bool TQFileItemModel::canFetchMore(const QModelIndex &parent) const
{
    TQFileSystemItem *item = parent.isValid() ? raw(parent) : nullptr;
    return item && item->isDir() && !item->listed() && !m_listings.contains(item);
}

void TQFileItemModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        list(itemAt(parent));
}

QIcon TQFileItemModel::iconOf(const TQFileSystemItem &item)
{
    const QStyle *style = QApplication::style();
    const QIcon fallback = style->standardIcon(item.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    const QString name = item.fileIcon();
    return name.isEmpty() ? fallback : QIcon::fromTheme(name, fallback);
}

QVariant TQFileItemModel::data(const QModelIndex &index, int role) const
{
    TQFileSystemItem *item = raw(index);
    if (!item)
        return {};
    if (role == ItemRole)
        return QVariant::fromValue(static_cast<void *>(item));
    if (role == Qt::ToolTipRole)
        return TQPlainText::toolTip(data(index, Qt::DisplayRole).toString());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case NameColumn:
            return item->relativePath();
        case ModDateColumn:
            return item->modifiedDate();
        case SizeColumn:
            return item->fileSize();
        case KindColumn:
            return item->fileKind();
        default:
            return QString();
        }
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return iconOf(*item);
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TQFileItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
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
    default:
        return {};
    }
}

Qt::ItemFlags TQFileItemModel::flags(const QModelIndex &index) const
{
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

QMimeData *TQFileItemModel::mimeData(const QModelIndexList &indexes) const
{
    TQFileSystemItemList items;
    for (const QModelIndex &i : indexes)
        if (i.column() == NameColumn)
            if (const auto item = itemAt(i))
                items << item;
    return makeMimeData ? makeMimeData(items) : nullptr;
}

TQExplorerSortModel::TQExplorerSortModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setRecursiveFilteringEnabled(false);
}

bool TQExplorerSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *a = static_cast<const TQFileSystemItem *>(left.internalPointer());
    const auto *b = static_cast<const TQFileSystemItem *>(right.internalPointer());
    if (!a || !b)
        return false;
    // The column sorted on is the sort key (name, date, size, kind).
    return TQFileSystemItem::compare(*a, *b, qBound(0, sortColumn(), 3)) < 0;
}
