/*
 * Creates, orders, places and closes the panes of the window. m_panes holds them in tab order, and
 * the global data keeps a parallel list whose focused index is used as a position in panes(), so
 * additions, removals and reorderings have to reach both. Most changes follow the same path: alter
 * the list, set the focus, then call changeTabCount(), which stores the layout and has
 * placePanes() compute from the focused pane which panes are visible. placePanes() then rebuilds
 * the tab strips and the pager.
 */
#include "ui/mainwindow/mainwindow.h"

#include "core/globaldata.h"
#include "core/usersetting.h"
#include "ui/controls/images.h"
#include "ui/explorer/explorerview.h"
#include "ui/mainwindow/panepager.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/mainwindow/tablogic.h"
#include "ui/mainwindow/taborderdialog.h"
#include "ui/controls/panecolors.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

// The main view gets no layout of its own, because placePanes() sets the geometry of the panes
// inside it. Its stretch factor of 1 gives it the spare height, while the pager below keeps its
// natural size.
void TQMainWindowController::makeCentral()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_mainView = new QWidget;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    m_mainView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_mainView, 1);

    m_location = new TQPanePager;
    connect(m_location, &TQPanePager::moveRequested, this, &TQMainWindowController::moveByLocation);
    layout->addWidget(m_location);
    setCentralWidget(central);
}

// Steps from the first visible pane, not from the focused one as naviToTab() does. A control other
// than previous, next or last leaves the target at 0. A target outside the list, including any
// target when there are no panes, moves no focus.
void TQMainWindowController::moveByLocation(TQAction control)
{
    const int n = int(panes().size());
    const TQPaneLayout l = TQPaneLayout::apply(m_layout, n, global()->focusedExplorerIndex());
    int target = 0;
    if (control == TQAction::NaviToPrev)
        target = TQPaneLayout::naviToPrev(l.first);
    else if (control == TQAction::NaviToNext)
        target = TQPaneLayout::naviToNext(l.first, l.count, n);
    else if (control == TQAction::NaviToLast)
        target = TQPaneLayout::naviToLast(l.count, n);
    if (target >= 0 && target < n) {
        // A hidden widget takes no focus: shown first, the layout then
        // starts at it.
        panes()[target]->show();
        panes()[target]->setFocus();
    }
    // Comes after setFocus(), since placePanes() picks the visible range from the pane that has
    // the focus.
    changeTabCount(m_layout);
}

// The new pane starts hidden and goes to the end of both lists. It becomes visible only when a
// later changeTabCount() gives it a slot, so callers have to follow up with one.
TQPaneWidget *TQMainWindowController::addPane(int kind, const QString &name, const QString &ip, int color)
{
    auto *pane = new TQPaneWidget(TQPaneWidget::Kind(kind), name, ip, color, m_mainView);
    pane->hide();
    connect(pane, &TQPaneWidget::showPaneRequested, this, &TQMainWindowController::naviToController);
    connect(pane, &TQPaneWidget::closePaneRequested, this, &TQMainWindowController::closeTab);
    connect(pane, &TQPaneWidget::tabDropped, this, &TQMainWindowController::dropTab);
    // Queued, so the strips are rebuilt after the code that emitted the signal has finished.
    connect(pane, &TQPaneWidget::tabChanged, this, &TQMainWindowController::refreshTabViews, Qt::QueuedConnection);
    connect(pane, &TQPaneWidget::tabMenuRequested, this, [this](TQPaneWidget *target, const QPoint &at) {
        // The focus moves first, so the pane clicked on is also the focused one while its menu is
        // open. The menu is deleted as soon as execWithTarget() returns.
        target->setFocus();
        const std::unique_ptr<QMenu> menu(makeTabMenu(target));
        execWithTarget(target, *menu, at);
    });
    // The explorer's own menus ask the window for what is the window's.
    if (TQExplorerViewController *e = pane->explorer()) {
        // What the pane shows changed: its listing, selection, expanded
        // rows or the free space of its disk.
        connect(e, &TQExplorerViewController::statusChanged, this, &TQMainWindowController::refreshStatusBar);
        connect(e, &TQExplorerViewController::fileCommandChanged, this, &TQMainWindowController::validateAll);
        connect(e, &TQExplorerViewController::newBoxRequested, this, &TQMainWindowController::createNewBox,
                Qt::QueuedConnection);
        e->setCommandSource(this);
    }
    m_panes.append(pane);
    global()->addExplorerPane(pane);
    return pane;
}

// Null entries are left out, so a position in this list can differ from one in m_panes. Code that
// works with indexes should take them from here.
QList<TQPaneWidget *> TQMainWindowController::panes() const
{
    QList<TQPaneWidget *> list;
    for (const auto &p : m_panes)
        if (p)
            list.append(p);
    return list;
}

TQPaneWidget *TQMainWindowController::focusedPane() const
{
    for (TQPaneWidget *p : panes())
        if (p->focused())
            return p;
    return nullptr;
}

// The argument is the wanted number of panes side by side. It is kept in m_layout even when fewer
// panes exist; the count really shown comes from TQPaneLayout::apply(). Passing m_layout again is
// the way to place the panes anew after a change of focus or order.
void TQMainWindowController::changeTabCount(int layout)
{
    refreshToolBar();
    m_layout = layout;
    action(TQAction::ChangeTabCount1)->setChecked(layout == 1);
    action(TQAction::ChangeTabCount2)->setChecked(layout == 2);
    action(TQAction::ChangeTabCount3)->setChecked(layout == 3);
    placePanes();
}

void TQMainWindowController::placePanes()
{
    const QList<TQPaneWidget *> list = panes();
    const int n = int(list.size());
    if (n == 0)
        return;
    // If no pane has the focus, the layout is computed around the first one.
    int f = 0;
    for (int i = 0; i < n; ++i)
        if (list[i]->focused())
            f = i;
    const TQPaneLayout l = TQPaneLayout::apply(m_layout, n, f);
    const QList<QRect> rects = TQPaneLayout::geometry(l.count, m_mainView->width(), m_mainView->height());
    for (int i = 0; i < n; ++i) {
        // The position within the visible range. With three panes, l.first 1 and l.count 2, the
        // slots are -1, 0 and 1: the first pane is hidden and the others take rects[0] and
        // rects[1].
        const int slot = i - l.first;
        // The one-pane layout pages through the panes by their tabs; side
        // by side every pane shows its own tab alone.
        list[i]->setDisplayOtherTab(l.count == 1);
        list[i]->setActive(slot >= 0 && slot < l.count);
        if (slot >= 0 && slot < l.count) {
            list[i]->setGeometry(rects[slot]);
            list[i]->show();
        } else {
            list[i]->hide();
        }
    }
    // Has to follow the loop, because the strips depend on each pane's width and
    // displayOtherTab(), both set there.
    refreshTabViews();
    m_location->showLayout(l, n);
}

// A client shows only the first member of the list and ignores an empty list. The server keeps its
// pane at index 0 and replaces all the others, so an empty list leaves it with that pane alone.
// The server branch needs at least one pane to exist once the members are added.
void TQMainWindowController::onMemberUpdate(const QList<std::shared_ptr<TQMemberInfo>> &members)
{
    if (!isServer()) {
        if (members.isEmpty())
            return;
        const auto &m = members.first();
        // Added before the old panes are closed: closing a client's last pane would make
        // closeTab() put a placeholder in its place. The loop ends because closeTab() takes the
        // pane off the list at once.
        TQPaneWidget *pane = addPane(TQPaneWidget::Member, m->memberName(), m->memberIp(), m->tabColor());
        while (panes().size() > 1)
            closeTab(panes().first());
        pane->setFocus();
        changeTabCount(1);
        return;
    }
    while (panes().size() > 1)
        closeTab(panes().at(1));
    for (const auto &m : members)
        addPane(TQPaneWidget::Member, m->memberName(), m->memberIp(), m->tabColor());
    panes().first()->setFocus();
    const int n = int(panes().size());
    // One layout step per pane up to three. The server's own pane and one member give 2; with four
    // members, n is 5 and the layout stays at 3.
    changeTabCount(n <= 1 ? 1 : n == 2 ? 2 : 3);
}

// Null and panes already closed are ignored, so a late or repeated request does no harm.
void TQMainWindowController::closeTab(TQPaneWidget *pane)
{
    if (!pane || !m_panes.contains(pane))
        return;
    pane->setFocus();
    m_panes.removeAll(pane);
    global()->removeExplorerPane(pane);
    pane->hide();
    // Deletion waits for the event loop, as the call may come from one of the pane's own signals.
    // Until then the object still exists but is no longer in m_panes.
    pane->deleteLater();
    const int m = int(panes().size());
    // A client is never left without a pane: a placeholder takes the place of the last one. The
    // nested changeTabCount() already places it, hence the return.
    if (m == 0 && !isServer()) {
        addPane(TQPaneWidget::Placeholder, QString(), QString(), TQPaneColorIndex::MemberGone)->setFocus();
        changeTabCount(1);
        return;
    }
    if (m > 0 && !focusedPane())
        panes().first()->setFocus();
    changeTabCount(TQTabLogic::layoutAfterClose(isServer(), m));
}

void TQMainWindowController::naviToTab(TQAction a)
{
    const QList<TQPaneWidget *> list = panes();
    const int n = int(list.size());
    if (n == 0)
        return;
    // Clamped, because the index comes from the global data and need not fit the list. With three
    // panes and index 2, next gives qMin(2, 3) = 2, so the ends do not wrap around.
    const int at = qBound(0, global()->focusedExplorerIndex(), n - 1);
    int target = at;
    switch (a) {
    case TQAction::NaviToFirst:
        target = 0;
        break;
    case TQAction::NaviToPrev:
        target = qMax(0, at - 1);
        break;
    case TQAction::NaviToNext:
        target = qMin(n - 1, at + 1);
        break;
    default:
        target = n - 1;
        break;
    }
    naviToController(list[target]);
}

// Shows the pane before focusing it, as a hidden widget cannot take the focus; the unchanged
// layout is then placed around it.
void TQMainWindowController::naviToController(TQPaneWidget *pane)
{
    if (!pane || !m_panes.contains(pane))
        return;
    pane->show();
    pane->setFocus();
    changeTabCount(m_layout);
}

// Translates the indexes from stripTabs() into panes. They refer to the list taken here, so the
// list must not change within the loop.
void TQMainWindowController::refreshTabViews()
{
    const QList<TQPaneWidget *> list = panes();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        QList<TQPaneWidget *> strip;
        for (int at : TQTabLogic::stripTabs(i, n, list[i]->width(), list[i]->displayOtherTab()))
            strip << list[at];
        list[i]->setStripPanes(strip);
    }
}

// Only a strip that shows other tabs can be reordered. The strip may hold just part of the panes,
// so it is translated to positions in the full list first: with panes A, B, C, D and a strip of B
// and C, strip becomes 1, 2.
void TQMainWindowController::dropTab(TQPaneWidget *stripPane, int q, int p)
{
    const QList<TQPaneWidget *> list = panes();
    if (!stripPane || !stripPane->displayOtherTab())
        return;
    const QList<TQPaneWidget *> stripPanes = stripPane->stripPanes();
    QList<int> strip;
    for (TQPaneWidget *s : stripPanes) {
        const int at = int(list.indexOf(s));
        if (at < 0)
            return; // a pane closed meanwhile: the strip is redrawn anyway
        strip << at;
    }
    const bool firstIsRemote = !stripPanes.isEmpty() && stripPanes.first()->isRemote();
    const QList<int> order = TQTabLogic::reorder(int(list.size()), strip, q, p, firstIsRemote);
    QList<TQPaneWidget *> reordered;
    for (int at : order)
        reordered << list[at];
    setPaneOrder(reordered);
}

void TQMainWindowController::setPaneOrder(const QList<TQPaneWidget *> &order)
{
    // Sorted copies are compared by pointer, so order does not matter but membership does. For
    // panes A, B, C the order C, A, B is accepted, while A, A, B or a list with a null entry is
    // refused and nothing changes.
    QList<TQPaneWidget *> current = panes();
    QList<TQPaneWidget *> sorted = order;
    std::sort(current.begin(), current.end());
    std::sort(sorted.begin(), sorted.end());
    if (current != sorted)
        return; // not the same panes
    m_panes.clear();
    QList<TQExplorerPane *> array;
    for (TQPaneWidget *p : order) {
        m_panes << p;
        array << p;
    }
    global()->setExplorerViewArray(array);
    changeTabCount(m_layout);
}

void TQMainWindowController::changeTabOrder()
{
    const QList<TQPaneWidget *> list = panes();
    QStringList names;
    for (TQPaneWidget *p : list)
        names << p->headerText();
    TQTabOrderChangeWindowController dialog(names, this);
    if (dialog.runModal() != TQWindowAnswer::Ok)
        return;
    if (panes() != list)
        return; // the panes changed while the dialog was open
    QList<TQPaneWidget *> order;
    // value() gives null for an index out of range, which setPaneOrder() then refuses as a
    // different set of panes.
    for (int at : dialog.order())
        order << list.value(at);
    setPaneOrder(order);
}

// The caller owns the menu and has to delete it. The shared actions survive that, while the close
// entry belongs to the menu and goes with it. The guarded pointer turns null if the pane is
// destroyed first, and closeTab() ignores null.
QMenu *TQMainWindowController::makeTabMenu(TQPaneWidget *pane)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tabMenu"));
    const TQTabLogic::Menu shown =
        TQTabLogic::menu(pane->isDisabled(), !pane->isRemote(), pane->closable());
    if (shown.refresh)
        menu->addAction(action(TQAction::RefreshSelectedTab));
    if (shown.memberList)
        menu->addAction(action(TQAction::MemberList));
    if (shown.close) {
        // Closing a tab is no command of the menu bar: the entry is the menu's.
        QAction *close = menu->addAction(tr("閉じる"), this, [this, target = QPointer<TQPaneWidget>(pane)] { closeTab(target); });
        close->setObjectName(QStringLiteral("tabMenuClose"));
    }
    return menu;
}

// Falls back to the pane that last had the focus. The membership test leaves out a pane that
// closeTab() has removed but that is still waiting for its deletion.
void TQMainWindowController::recheckFocusedPane()
{
    TQPaneWidget *pane = focusedPane();
    if (!pane)
        pane = m_lastFocusedPane;
    // This computer's own disk is followed as it changes (the pane's watcher).
    if (pane && pane->isRemote() && pane->explorer() && m_panes.contains(pane))
        pane->explorer()->relist();
}
