#pragma once

#include "boxes/filesystemitem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>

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
    // FolderColumn: where a search result lies (shown with the results).
    enum Column { NameColumn = 0, ModDateColumn = 1, SizeColumn = 2, KindColumn = 3, FolderColumn = 4, ColumnCount = 5 };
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
    // merging the fresh entries in place. A quiet refresh (a check for
    // changes made elsewhere) does not count as loading and leaves alone a
    // folder whose listing is already under way.
    // restart: a listing under way starts again (it may have been answered
    // before a change this application made).
    void refresh(bool quiet = false, bool restart = false);
    // Lists one folder (a sub-folder being expanded, or the root).
    void list(const TQFileSystemItemPtr &folder, bool quiet = false, bool restart = false);
    bool loading() const { return m_listings.size() > m_quiet.size(); }
    // The folders whose rows are shown: the root and every listed
    // sub-folder below it, depth first.
    TQFileSystemItemList shownFolders() const;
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
    // The texts the columns show: dates in the locale's short form, kinds
    // and sizes in the language shown.
    static QString dateTextOf(const TQFileSystemItem &item);
    static QString sizeTextOf(const TQFileSystemItem &item);
    static QString kindTextOf(const TQFileSystemItem &item);
    // The folder an item lies in, from the box down: the folder column
    // leaves this much of every path out (the own disk's drive path).
    void setFolderBase(const QString &base) { m_folderBase = base; }
    QString folderTextOf(const TQFileSystemItem &item) const;
    // Search results name their folder in the name's tooltip too.
    void setShowsFolders(bool shows) { m_showsFolders = shows; }

Q_SIGNALS:
    // A listing ended: code 0 listed, else its message.
    void listed(const TQFileSystemItemPtr &folder, int code, const QString &message);
    void loadingChanged(bool loading);

private:
    TQFileSystemItem::ChildrenHooks hooksFor(const std::weak_ptr<TQFileSystemItem> &folder);
    QModelIndex parentIndexOf(TQFileSystemItem *folder) const;

    TQFileSystemItemPtr m_root;
    QHash<TQFileSystemItem *, TQFolderListing *> m_listings;
    QSet<TQFileSystemItem *> m_quiet; // the listings of m_listings that are quiet
    QString m_folderBase;
    bool m_showsFolders = false;
};

// The pane's one sort (name, date, size, kind: the column numbers) over
// both views, as a person sorts: names and kinds by the user's locale,
// without regard to case, numbers by their value ("file2" before
// "file10"); folders before files in either direction unless turned off.
// Equal keys fall back to the name, so the order is always the same.
class TQExplorerSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TQExplorerSortModel(QObject *parent = nullptr);
    ~TQExplorerSortModel() override;

    bool foldersFirst() const { return m_foldersFirst; }
    void setFoldersFirst(bool first);
    // Negative, zero or positive as a comes before, with or after b in
    // ascending order by key (folders aside).
    int compareKeys(const TQFileSystemItem &a, const TQFileSystemItem &b, int key) const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int compareTexts(const QString &a, const QString &b) const;

    bool m_foldersFirst = true;
    struct Collation;
    mutable std::unique_ptr<Collation> m_collation;
};
