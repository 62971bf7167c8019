#include "ui/explorer/explorerviews.h"

#include "boxes/fileoperationmanager.h"
#include "ui/controls/shortentext.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerhistory.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/fileitemmodel.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QSortFilterProxyModel>

namespace {
Qt::DropAction actionOf(int operation)
{
    return operation == TQDropRule::Copy ? Qt::CopyAction : operation == TQDropRule::Move ? Qt::MoveAction : Qt::IgnoreAction;
}

bool isDeleteKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
}

TQFileSystemItemPtr itemOf(TQExplorerViewController *pane, const QModelIndex &proxyIndex)
{
    return pane->model()->itemAt(pane->sortModel()->mapToSource(proxyIndex.siblingAtColumn(0)));
}

// How many pixels at a row's top and bottom count as "between rows".
constexpr int BetweenMargin = 4;

// A drag enters a pane's file view when the pane would take it at all.
void enterDrag(TQExplorerViewController *pane, QDragEnterEvent *event)
{
    if (pane->dropOperation(event->mimeData(), event->modifiers()) == TQDropRule::Refused)
        event->ignore();
    else
        event->acceptProposedAction();
}

// The dropped items pasted into target once the drag's own loop has ended.
// The items' own record stands in for their file addresses where it is there.
void pasteDropped(TQExplorerViewController *pane, const QDropEvent *event, const QString &target)
{
    const bool move = event->dropAction() == Qt::MoveAction;
    auto *mime = new QMimeData;
    for (const QString &f : event->mimeData()->formats())
        if (f != QLatin1String("text/uri-list") || !event->mimeData()->hasFormat(TQFileSystemItem::pasteboardType()))
            mime->setData(f, event->mimeData()->data(f));
    QMetaObject::invokeMethod(pane, [pane, mime, target, move] {
        pane->doPaste(mime, target, move);
        delete mime;
    }, Qt::QueuedConnection);
}
} // namespace

TQIconedCellDelegate::TQIconedCellDelegate(int iconSize, int minTextRoom, QObject *parent)
    : QStyledItemDelegate(parent), m_iconSize(iconSize), m_minTextRoom(minTextRoom)
{
}

void TQIconedCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    opt.icon = QIcon();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRect r = option.rect;
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const int left = m_iconSize >= 28 ? 2 : 4;
    const QRect iconRect(r.left() + left, r.top() + (r.height() - m_iconSize) / 2, m_iconSize, m_iconSize);
    icon.paint(painter, iconRect);
    const int textLeft = iconRect.right() + 4;
    const int room = r.right() - textLeft - 2;
    if (room <= m_minTextRoom)
        return;
    const QFontMetricsF metrics(opt.font);
    const QString shown = TQShortenText::fit(text, room, [&](const QString &t) { return metrics.horizontalAdvance(t); });
    if (shown.isEmpty())
        return;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.color(QPalette::HighlightedText)
                                                       : opt.palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, r.top(), room, r.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter->restore();
}

TQExplorerListView::TQExplorerListView(TQExplorerViewController *pane) : m_pane(pane)
{
    setObjectName(QStringLiteral("listOutlineView"));
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegateForColumn(TQFileItemModel::NameColumn, new TQIconedCellDelegate(16, 0, this));
    header()->setStretchLastSection(true);
}

void TQExplorerListView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    // The header takes its sections from the model: widths after it.
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->resizeSection(TQFileItemModel::NameColumn, 240);
    // The date column fits the locale's short date and time, with the
    // widest digits and the longer of the day's two halves.
    const QFontMetrics metrics(font());
    int date = metrics.horizontalAdvance(model->headerData(TQFileItemModel::ModDateColumn, Qt::Horizontal).toString()) + 24;
    for (const QTime time : {QTime(10, 58), QTime(22, 58)})
        date = qMax(date, metrics.horizontalAdvance(QLocale().toString(QDateTime(QDate(2028, 12, 28), time),
                                                                       QLocale::ShortFormat)) + 16);
    header()->resizeSection(TQFileItemModel::ModDateColumn, date);
    header()->resizeSection(TQFileItemModel::SizeColumn, 90);
}

bool TQExplorerListView::judge(QDropEvent *event)
{
    const int op = m_pane->dropOperation(event->mimeData(), event->modifiers());
    const QModelIndex at = indexAt(event->position().toPoint());
    bool onRow = false;
    if (at.isValid()) {
        const QRect rect = visualRect(at);
        const int y = event->position().toPoint().y();
        onRow = y > rect.top() + BetweenMargin && y < rect.bottom() - BetweenMargin;
    }
    if (op == TQDropRule::Refused || onRow) {
        event->ignore();
        return false;
    }
    event->setDropAction(actionOf(op));
    event->accept();
    return true;
}

void TQExplorerListView::dragEnterEvent(QDragEnterEvent *event)
{
    enterDrag(m_pane, event);
}

void TQExplorerListView::dragMoveEvent(QDragMoveEvent *event)
{
    judge(event);
}

void TQExplorerListView::dropEvent(QDropEvent *event)
{
    if (!judge(event))
        return;
    // Between the rows of an expanded sub-folder: into that sub-folder.
    QString target = m_pane->currentDir();
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid())
        if (const auto up = itemOf(m_pane, at)->parent(); up && up != m_pane->model()->root())
            target = up->fullPath();
    pasteDropped(m_pane, event, target);
}

void TQExplorerListView::keyReleaseEvent(QKeyEvent *event)
{
    if (isDeleteKey(event) && state() != QAbstractItemView::EditingState) {
        m_pane->moveToTrush();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

void TQExplorerListView::startDrag(Qt::DropActions)
{
    QTreeView::startDrag(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

TQExplorerIconView::TQExplorerIconView(TQExplorerViewController *pane) : m_pane(pane)
{
    setObjectName(QStringLiteral("iconCollectionView"));
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWordWrap(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideMiddle);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

bool TQExplorerIconView::judge(QDropEvent *event)
{
    const int op = m_pane->dropOperation(event->mimeData(), event->modifiers());
    const QModelIndex at = indexAt(event->position().toPoint());
    // Onto an icon only when it stands for a folder on this computer's disk.
    if (op == TQDropRule::Refused
        || (at.isValid() && !TQFileOperationManager::isDirectory(itemOf(m_pane, at)->fullPath()))) {
        event->ignore();
        return false;
    }
    event->setDropAction(actionOf(op));
    event->accept();
    return true;
}

void TQExplorerIconView::dragEnterEvent(QDragEnterEvent *event)
{
    enterDrag(m_pane, event);
}

void TQExplorerIconView::dragMoveEvent(QDragMoveEvent *event)
{
    judge(event);
}

void TQExplorerIconView::dropEvent(QDropEvent *event)
{
    if (!judge(event))
        return;
    const QModelIndex at = indexAt(event->position().toPoint());
    const QString target = at.isValid() ? itemOf(m_pane, at)->fullPath() : m_pane->currentDir();
    pasteDropped(m_pane, event, target);
}

void TQExplorerIconView::keyReleaseEvent(QKeyEvent *event)
{
    if (isDeleteKey(event) && state() != QAbstractItemView::EditingState) {
        m_pane->moveToTrush();
        return;
    }
    QListView::keyReleaseEvent(event);
}

void TQExplorerIconView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid())
        return;
    m_pane->setClickedItem(itemOf(m_pane, at));
    m_pane->open();
    m_pane->setClickedItem(nullptr);
}

void TQExplorerIconView::startDrag(Qt::DropActions)
{
    QListView::startDrag(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

TQBoxBarView::TQBoxBarView(TQExplorerViewController *pane) : m_pane(pane)
{
    setObjectName(QStringLiteral("boxOutlineView"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setIconSize(QSize(28, 28));
    setItemDelegate(new TQIconedCellDelegate(28, 80, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int TQBoxBarView::boundaryAt(const QPoint &pos) const
{
    const QModelIndex at = indexAt(pos);
    if (!at.isValid())
        return model()->rowCount();
    const QRect rect = visualRect(at);
    return pos.y() < rect.center().y() ? at.row() : at.row() + 1;
}

bool TQBoxBarView::judge(QDropEvent *event)
{
    auto *boxes = static_cast<TQBoxBarModel *>(model());
    const QPoint pos = event->position().toPoint();
    if (event->mimeData()->hasFormat(QLatin1String(TQBoxBarModel::BoxMimeType))) {
        if (event->source() != this || !boxes->canDropAt(boundaryAt(pos))) {
            event->ignore();
            return false;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return true;
    }
    // Files go onto a box row, never between rows.
    const int op = m_pane->dropOperation(event->mimeData(), event->modifiers());
    if (op == TQDropRule::Refused || !indexAt(pos).isValid()) {
        event->ignore();
        return false;
    }
    event->setDropAction(actionOf(op));
    event->accept();
    return true;
}

void TQBoxBarView::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void TQBoxBarView::dragMoveEvent(QDragMoveEvent *event)
{
    judge(event);
}

void TQBoxBarView::dropEvent(QDropEvent *event)
{
    if (!judge(event))
        return;
    const QPoint pos = event->position().toPoint();
    if (event->mimeData()->hasFormat(QLatin1String(TQBoxBarModel::BoxMimeType))) {
        const int from = m_dragRow;
        const int to = boundaryAt(pos);
        QMetaObject::invokeMethod(m_pane, [pane = m_pane, from, to] { pane->moveBox(from, to); }, Qt::QueuedConnection);
        return;
    }
    auto *boxes = static_cast<TQBoxBarModel *>(model());
    const QString target = m_pane->boxFolder(boxes->boxes().at(indexAt(pos).row()));
    pasteDropped(m_pane, event, target);
}

void TQBoxBarView::startDrag(Qt::DropActions)
{
    auto *boxes = static_cast<TQBoxBarModel *>(model());
    const int row = currentIndex().row();
    if (!boxes->canDragRow(row))
        return;
    m_dragRow = row;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(TQBoxBarModel::BoxMimeType), QByteArray());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    m_dragRow = -1;
}
