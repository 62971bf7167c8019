#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <QTreeView>

class TQExplorerViewController;

// Edits a name as file managers do: the name of a file is offered without
// its extension (what typing replaces), a folder's whole.
class TQNameEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // How much of name the editor selects first.
    static qsizetype baseLength(const QString &name, bool folder);
};

// Draws a name cell as the explorer does: the icon, then the name, cut
// to fit with "..." (nothing at all when not even one character fits).
class TQIconedCellDelegate : public TQNameEditDelegate
{
    Q_OBJECT
public:
    // minTextRoom: below this much room beside the icon no text is drawn
    // (the narrowed box bar).
    explicit TQIconedCellDelegate(int iconSize, int minTextRoom, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_iconSize;
    int m_minTextRoom;
};

// The folder list (an outline) and the icon view. Both hand their drops
// and their keys to the pane; a drop onto a folder's row or icon goes into
// that folder (the row highlighted while the drag hovers), onto a file's
// is refused, onto empty space goes into the folder shown.
class TQExplorerListView : public QTreeView
{
    Q_OBJECT
public:
    explicit TQExplorerListView(TQExplorerViewController *pane);
    // The folder row a drag hovers over and would drop into (highlighted).
    QModelIndex dropTarget() const { return m_dropTarget; }
    void setModel(QAbstractItemModel *model) override;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // Whether the drag may drop here; target: the folder it would go into.
    bool judge(QDropEvent *event, QString *target = nullptr);
    void setDropTarget(const QModelIndex &at);
    TQExplorerViewController *m_pane;
    QPersistentModelIndex m_dropTarget;
};

class TQExplorerIconView : public QListView
{
    Q_OBJECT
public:
    explicit TQExplorerIconView(TQExplorerViewController *pane);
    // The folder row a drag hovers over and would drop into (highlighted).
    QModelIndex dropTarget() const { return m_dropTarget; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // Whether the drag may drop here; target: the folder it would go into.
    bool judge(QDropEvent *event, QString *target = nullptr);
    void setDropTarget(const QModelIndex &at);
    TQExplorerViewController *m_pane;
    QPersistentModelIndex m_dropTarget;
};

// The box bar: box rows take files dropped onto them; in the own pane the
// rows may be dragged into a new order (never before the receive-only box).
class TQBoxBarView : public QListView
{
    Q_OBJECT
public:
    explicit TQBoxBarView(TQExplorerViewController *pane);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    int boundaryAt(const QPoint &pos) const;
    bool judge(QDropEvent *event);
    TQExplorerViewController *m_pane;
    int m_dragRow = -1;
};
