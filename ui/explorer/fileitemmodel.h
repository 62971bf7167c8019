#pragma once

#include "boxes/filesystemitem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSortFilterProxyModel>
#include <functional>

class TQFolderListing;

// The items of one folder as rows, with their sub-folders as child rows
// (the outline); the icon view shows the same model's top level.
//
// Rows are the folder items' own children lists, in their listing order;
// TQExplorerSortModel puts them in the pane's sort order. A folder's rows
// change only through the merge of a listing (TQFolderListing), whose row
// hooks are turned into the model's insert/remove signals, so an item that
// stays keeps its index: selection and expansion survive every refresh.
// Nothing here waits for a member: a folder shows no rows until its listing
// has been merged.
class TQFileItemModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, ModDateColumn = 1, SizeColumn = 2, KindColumn = 3, ColumnCount = 4 };
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit TQFileItemModel(QObject *parent = nullptr);
    ~TQFileItemModel() override;

    // Shows this folder (its listing starts at once). Null: nothing.
    void setRoot(const TQFileSystemItemPtr &folder);
    TQFileSystemItemPtr root() const { return m_root; }
    // Shows these items as the top rows without listing anything (search
    // results, from any folders); holder stands for the folder they came
    // from. Their sub-folders still open in place.
    void showItems(const TQFileSystemItemPtr &holder, const TQFileSystemItemList &items);
    // Lists again the shown folder and every sub-folder already listed,
    // merging the fresh entries in place.
    void refresh();
    // Lists one folder (a sub-folder being expanded, or the root).
    void list(const TQFileSystemItemPtr &folder);
    bool loading() const { return !m_listings.isEmpty(); }
    // Adds an item made meanwhile (a new folder) to a folder's rows.
    void appendChild(const TQFileSystemItemPtr &folder, const TQFileSystemItemPtr &child);

    TQFileSystemItemPtr itemAt(const QModelIndex &index) const;
    QModelIndex indexOf(const TQFileSystemItemPtr &item, int column = 0) const;

    // Drag and drop go through the pane, which knows the member and the
    // rules; the model only names the items.
    std::function<QMimeData *(const TQFileSystemItemList &)> makeMimeData;
    std::function<bool(const QString &name, const TQFileSystemItemPtr &item)> renameItem;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    static QIcon iconOf(const TQFileSystemItem &item);

Q_SIGNALS:
    // A listing ended: code 0 listed, else its message.
    void listed(const TQFileSystemItemPtr &folder, int code, const QString &message);
    void loadingChanged(bool loading);

private:
    TQFileSystemItem::ChildrenHooks hooksFor(const std::weak_ptr<TQFileSystemItem> &folder);
    QModelIndex parentIndexOf(TQFileSystemItem *folder) const;

    TQFileSystemItemPtr m_root;
    QHash<TQFileSystemItem *, TQFolderListing *> m_listings;
};

// The pane's one sort (name, date, size, kind: the column numbers) over
// both views.
class TQExplorerSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TQExplorerSortModel(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
