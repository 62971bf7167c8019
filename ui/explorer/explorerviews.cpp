#include "ui/explorer/explorerviews.h"

#include "boxes/fileoperationmanager.h"
#include "ui/controls/shortentext.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerclipboard.h"
#include "ui/explorer/explorerhistory.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/fileitemmodel.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QDir>
#include <QSortFilterProxyModel>

namespace {
// Anything other than Copy or Move, a refusal included, comes out as IgnoreAction.
Qt::DropAction actionOf(int operation)
{
    return operation == TQDropRule::Copy ? Qt::CopyAction : operation == TQDropRule::Move ? Qt::MoveAction : Qt::IgnoreAction;
}

// The keys a file view answers itself, as the file managers people use
// do, each with the pane command the menus run for it: Backspace goes back
// in the pane's history, Delete and Shift+Delete ask to delete, Return
// opens, the clipboard keys copy, cut and paste the selected files.
// taken: the view takes the key before the window's shortcuts (they would
// run the same command, or in a view's own handling copy a name as text).
struct PaneKey
{
    int key;
    Qt::KeyboardModifiers modifiers;
    bool taken;
    void (*run)(TQExplorerViewController *);
};

const PaneKey paneKeys[] = {
    {Qt::Key_Backspace, Qt::NoModifier, true, [](TQExplorerViewController *p) { p->moveBack(); }},
    {Qt::Key_Delete, Qt::NoModifier, true, [](TQExplorerViewController *p) { p->moveToTrush(); }},
    {Qt::Key_Delete, Qt::ShiftModifier, true, [](TQExplorerViewController *p) { p->moveToTrush(); }},
    {Qt::Key_Return, Qt::NoModifier, true, [](TQExplorerViewController *p) { p->open(); }},
    {Qt::Key_Enter, Qt::NoModifier, true, [](TQExplorerViewController *p) { p->open(); }},
    {Qt::Key_C, Qt::ControlModifier, true, [](TQExplorerViewController *p) { p->doCopy(); }},
    {Qt::Key_Insert, Qt::ControlModifier, true, [](TQExplorerViewController *p) { p->doCopy(); }},
    {Qt::Key_X, Qt::ControlModifier, true, [](TQExplorerViewController *p) { p->doCut(); }},
    {Qt::Key_V, Qt::ControlModifier, true, [](TQExplorerViewController *p) { p->paste(); }},
    {Qt::Key_Insert, Qt::ShiftModifier, true, [](TQExplorerViewController *p) { p->paste(); }},
    {Qt::Key_A, Qt::ControlModifier, false, [](TQExplorerViewController *p) { p->selectAll(); }},
    {Qt::Key_Left, Qt::AltModifier, false, [](TQExplorerViewController *p) { p->moveBack(); }},
    {Qt::Key_Right, Qt::AltModifier, false, [](TQExplorerViewController *p) { p->moveNext(); }},
    {Qt::Key_Up, Qt::AltModifier, false, [](TQExplorerViewController *p) { p->moveParent(); }},
    {Qt::Key_F5, Qt::NoModifier, false, [](TQExplorerViewController *p) { p->refresh(); }},
};

const PaneKey *paneKeyOf(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    for (const PaneKey &k : paneKeys)
        if (k.key == event->key() && k.modifiers == mods)
            return &k;
    return nullptr;
}

// True when the key was the pane's.
bool paneKey(TQExplorerViewController *pane, bool editing, const QKeyEvent *event)
{
    const PaneKey *k = editing ? nullptr : paneKeyOf(event);
    if (!k)
        return false;
    k->run(pane);
    return true;
}

// A shortcut the view takes for itself.
bool takesShortcut(bool editing, QEvent *event)
{
    if (editing || event->type() != QEvent::ShortcutOverride)
        return false;
    const PaneKey *k = paneKeyOf(static_cast<QKeyEvent *>(event));
    if (!k || !k->taken)
        return false;
    event->accept();
    return true;
}

// Views hold proxy indexes, while itemAt() reads the internal pointer of a source index, so the
// mapping must come first. Column 0 stands for the whole row, whichever cell was hit.
TQFileSystemItemPtr itemOf(TQExplorerViewController *pane, const QModelIndex &proxyIndex)
{
    return pane->model()->itemAt(pane->sortModel()->mapToSource(proxyIndex.siblingAtColumn(0)));
}

// A folder row a drag hovers over takes the drop itself, on this computer
// and on a member alike, unless it is one of the dragged items.
bool takesDrop(TQExplorerViewController *pane, const TQFileSystemItemPtr &folder, const QMimeData *mime)
{
    if (!folder || !folder->isDir())
        return false;
    const QString path = QDir::cleanPath(folder->fullPath());
    for (const auto &dragged : TQExplorerClipboard::items(mime))
        if (dragged->ipAddress() == pane->memberIp() && QDir::cleanPath(dragged->fullPath()) == path)
            return false;
    return true;
}

// Draws the frame of the row a drag would drop into.
void paintDropTarget(QAbstractItemView *view, const QPersistentModelIndex &at)
{
    if (!at.isValid())
        return;
    QPainter painter(view->viewport());
    QColor fill = view->palette().color(QPalette::Highlight);
    painter.setPen(QPen(fill, 2));
    fill.setAlpha(60);
    painter.setBrush(fill);
    QRect r = view->visualRect(at);
    if (auto *tree = qobject_cast<QTreeView *>(view))
        r = QRect(0, r.top(), tree->viewport()->width(), r.height());
    painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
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
    // This is the action judge() put on the event, so judge() has to run before pasteDropped(). It
    // is read now because the event no longer exists when the queued call runs.
    const bool move = event->dropAction() == Qt::MoveAction;
    // The event's data belongs to the drag, so each format is copied into an object that can
    // outlive it. The queued call owns that copy and deletes it after the paste.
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

void TQNameEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    auto *line = qobject_cast<QLineEdit *>(editor);
    const auto *item = static_cast<const TQFileSystemItem *>(index.data(TQFileItemModel::ItemRole).value<void *>());
    if (!line || !item)
        return;
    const qsizetype length = baseLength(line->text(), item->isDir());
    // The view selects the whole text once the editor is set up; the
    // base name is chosen after that.
    QMetaObject::invokeMethod(
        line, [line, length] { line->setSelection(0, int(length)); }, Qt::QueuedConnection);
}

qsizetype TQNameEditDelegate::baseLength(const QString &name, bool folder)
{
    if (folder)
        return name.size();
    // The extension the desktop knows the type by ("tar.gz" whole), else
    // what follows the last dot; a name that starts with its only dot
    // (".profile") has none.
    const QString known = QMimeDatabase().suffixForFileName(name);
    if (!known.isEmpty() && name.size() > known.size() + 1
        && name.endsWith(known, Qt::CaseInsensitive) && name[name.size() - known.size() - 1] == u'.')
        return name.size() - known.size() - 1;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : name.size();
}

TQIconedCellDelegate::TQIconedCellDelegate(int iconSize, int minTextRoom, QObject *parent)
    : TQNameEditDelegate(parent), m_iconSize(iconSize), m_minTextRoom(minTextRoom)
{
}

// The style draws the cell with text and icon removed, which leaves the background and selection,
// and both are then painted by hand on top. With a 16 pixel icon in a cell from x 0 to 239, the
// icon covers 4 to 19, the text starts at 23 and has 239 - 23 - 2 = 214 pixels of room.
void TQIconedCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text has to be saved here, before it is cleared from the option handed to the style.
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
    // With a minimum of 0 this only stops cells without any room. The box bar passes 80: a cell
    // 100 pixels wide leaves 99 - 33 - 2 = 64, so just the icon is drawn.
    if (room <= m_minTextRoom)
        return;
    const QFontMetricsF metrics(opt.font);
    const QString shown = TQShortenText::fit(text, room, [&](const QString &t) { return metrics.horizontalAdvance(t); });
    if (shown.isEmpty())
        return;
    // The view paints its other cells with the same painter, so font and pen must be put back.
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.color(QPalette::HighlightedText)
                                                       : opt.palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, r.top(), room, r.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter->restore();
}

template <class View>
void TQPaneItemView<View>::setDropTarget(const QModelIndex &at)
{
    if (QPersistentModelIndex(at) == m_dropTarget)
        return;
    m_dropTarget = at;
    this->viewport()->update();
}

template <class View>
void TQPaneItemView<View>::dragEnterEvent(QDragEnterEvent *event)
{
    enterDrag(m_pane, event);
}

template <class View>
void TQPaneItemView<View>::dragMoveEvent(QDragMoveEvent *event)
{
    judge(event);
}

template <class View>
void TQPaneItemView<View>::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget({});
    View::dragLeaveEvent(event);
}

template <class View>
void TQPaneItemView<View>::dropEvent(QDropEvent *event)
{
    QString target;
    const bool taken = judge(event, &target);
    setDropTarget({});
    if (taken)
        pasteDropped(m_pane, event, target);
}

template <class View>
void TQPaneItemView<View>::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    paintDropTarget(this, m_dropTarget);
}

template <class View>
bool TQPaneItemView<View>::event(QEvent *event)
{
    if (takesShortcut(this->state() == QAbstractItemView::EditingState, event))
        return true;
    return View::event(event);
}

template <class View>
void TQPaneItemView<View>::keyPressEvent(QKeyEvent *event)
{
    if (paneKey(m_pane, this->state() == QAbstractItemView::EditingState, event))
        return;
    View::keyPressEvent(event);
}

template <class View>
void TQPaneItemView<View>::startDrag(Qt::DropActions)
{
    View::startDrag(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

template class TQPaneItemView<QTreeView>;
template class TQPaneItemView<QListView>;

TQExplorerListView::TQExplorerListView(TQExplorerViewController *pane) : TQPaneItemView(pane)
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

bool TQExplorerListView::judge(QDropEvent *event, QString *target)
{
    const int op = m_pane->dropOperation(event->mimeData(), event->modifiers());
    const QModelIndex at = indexAt(event->position().toPoint());
    bool onRow = false;
    if (at.isValid()) {
        const QRect rect = visualRect(at);
        const int y = event->position().toPoint().y();
        onRow = y > rect.top() + BetweenMargin && y < rect.bottom() - BetweenMargin;
    }
    // Onto a folder row: into that folder. Onto a file row: nowhere.
    const TQFileSystemItemPtr hovered = onRow ? itemOf(m_pane, at) : nullptr;
    const bool intoRow = hovered && takesDrop(m_pane, hovered, event->mimeData());
    setDropTarget(intoRow && op != TQDropRule::Refused ? at.siblingAtColumn(0) : QModelIndex());
    if (op == TQDropRule::Refused || (onRow && !intoRow)) {
        event->ignore();
        return false;
    }
    if (target) {
        // Between the rows of an expanded sub-folder: into that sub-folder.
        *target = m_pane->currentDir();
        if (intoRow)
            *target = hovered->fullPath();
        else if (at.isValid())
            if (const auto up = itemOf(m_pane, at)->parent(); up && up != m_pane->model()->root())
                *target = up->fullPath();
    }
    event->setDropAction(actionOf(op));
    event->accept();
    return true;
}

TQExplorerIconView::TQExplorerIconView(TQExplorerViewController *pane) : TQPaneItemView(pane)
{
    setObjectName(QStringLiteral("iconCollectionView"));
    setItemDelegate(new TQNameEditDelegate(this));
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWordWrap(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    // A static icon view turns its viewport's drops off: the drops are ours.
    viewport()->setAcceptDrops(true);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideMiddle);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

bool TQExplorerIconView::judge(QDropEvent *event, QString *target)
{
    const int op = m_pane->dropOperation(event->mimeData(), event->modifiers());
    const QModelIndex at = indexAt(event->position().toPoint());
    // Onto a folder's icon, on this computer or on a member: into it; onto
    // a file's: nowhere; onto empty space: into the folder shown.
    const TQFileSystemItemPtr hovered = at.isValid() ? itemOf(m_pane, at) : nullptr;
    const bool intoIcon = hovered && takesDrop(m_pane, hovered, event->mimeData());
    setDropTarget(intoIcon && op != TQDropRule::Refused ? at : QModelIndex());
    if (op == TQDropRule::Refused || (hovered && !intoIcon)) {
        event->ignore();
        return false;
    }
    if (target)
        *target = intoIcon ? hovered->fullPath() : m_pane->currentDir();
    event->setDropAction(actionOf(op));
    event->accept();
    return true;
}

// The clicked item is set just for the length of open() and cleared afterwards, so that it does
// not linger for later commands. The index is looked up after the base call, whose signals may
// have changed the rows.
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

// Returns a gap between rows, not a row: gap n lies before row n, and rowCount() is the gap at the
// end. For row 2 spanning y 80 to 119 the centre is 99, so y 90 gives 2 and y 99 gives 3. Space
// below the last row gives the end.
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
    // The cast is unchecked: this view must be given a TQBoxBarModel directly, with no proxy
    // between.
    auto *boxes = static_cast<TQBoxBarModel *>(model());
    const QPoint pos = event->position().toPoint();
    if (event->mimeData()->hasFormat(QLatin1String(TQBoxBarModel::BoxMimeType))) {
        // A box may only be reordered within the view it came from, since m_dragRow means nothing
        // in another one.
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

// Everything is let in here, because Qt sends no move events to a widget that ignored the enter.
// judge() then decides at each position.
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
        // The drag data is empty, so the source row comes from m_dragRow. It is copied because
        // startDrag() resets that field to -1 when the drag ends. Note that from is a row while to
        // is a gap from boundaryAt().
        const int from = m_dragRow;
        const int to = boundaryAt(pos);
        QMetaObject::invokeMethod(m_pane, [pane = m_pane, from, to] { pane->moveBox(from, to); }, Qt::QueuedConnection);
        return;
    }
    auto *boxes = static_cast<TQBoxBarModel *>(model());
    // The row is valid because judge() refuses files that are not over a box.
    const QString target = m_pane->boxFolder(boxes->boxes().at(indexAt(pos).row()));
    pasteDropped(m_pane, event, target);
}

// Replaces the base drag, so the data carries only the marker format and no box contents. exec()
// returns when the drag is over, which keeps m_dragRow set for a dropEvent() during it.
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
