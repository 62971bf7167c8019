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

// What the folder list (an outline) and the icon view share. Both hand
// their drops and their keys to the pane; a drop onto a folder's row or
// icon goes into that folder (the row highlighted while the drag hovers),
// onto a file's is refused, onto empty space goes into the folder shown.
// Each view judges where a drop lands (judge); the rest is here.
template <class View>
class TQPaneItemView : public View
{
public:
    // The folder a drag hovers over and would drop into (highlighted).
    QModelIndex dropTarget() const { return m_dropTarget; }

protected:
    explicit TQPaneItemView(TQExplorerViewController *pane) : m_pane(pane) {}
    // Whether the drag may drop here; target: the folder it would go into.
    virtual bool judge(QDropEvent *event, QString *target = nullptr) = 0;
    void setDropTarget(const QModelIndex &at);

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

    TQExplorerViewController *m_pane;
    QPersistentModelIndex m_dropTarget;
};

class TQExplorerListView : public TQPaneItemView<QTreeView>
{
    Q_OBJECT
public:
    explicit TQExplorerListView(TQExplorerViewController *pane);
    void setModel(QAbstractItemModel *model) override;

protected:
    bool judge(QDropEvent *event, QString *target = nullptr) override;
};

class TQExplorerIconView : public TQPaneItemView<QListView>
{
    Q_OBJECT
public:
    explicit TQExplorerIconView(TQExplorerViewController *pane);

protected:
    bool judge(QDropEvent *event, QString *target = nullptr) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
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
