/*
 * Computes tab strips, drops, row moves, menu entries and check marks purely from the arguments,
 * so no state is kept between calls. stripTabs() gives the pane positions a strip lists; reorder()
 * takes such a list, asks acceptDrop() and droppedAt(), and answers with the order of the whole
 * pane list. Out-of-range positions give an empty strip or leave an order unchanged.
 */
#include "ui/mainwindow/tablogic.h"

#include "boxes/filesystemitem.h"

#include <algorithm>

QList<int> TQTabLogic::stripTabs(int self, int n, int width, bool displayOtherTab)
{
    if (n <= 0 || self < 0 || self >= n)
        return {};
    if (!displayOtherTab)
        return {self};
    // With self 5, n 8 and width 535 there is room for five tabs: left goes down to 2, right up to
    // 6, and the strip lists 2 to 6.
    const int room = qMax(1, width / TabWidth);
    int left = self, right = self; // the listed block is [left, right]
    auto listed = [&] { return right - left + 1; };
    while (listed() < room && left > 0 && self - left < 3)
        --left;
    while (listed() < room && right + 1 < n)
        ++right;
    while (listed() < room && left > 0)
        --left;
    QList<int> tabs;
    for (int i = left; i <= right; ++i)
        tabs << i;
    return tabs;
}

bool TQTabLogic::canDrag(int index, bool firstIsLocal, bool displayOtherTab)
{
    return displayOtherTab && index >= 0 && !(index == 0 && firstIsLocal);
}

bool TQTabLogic::acceptDrop(int p, bool firstIsRemote)
{
    return p > 0 || firstIsRemote;
}

// Taking the tab out shifts the later ones a place to the left: tab 1 dropped at 3 lands at 2,
// while a drop at 1 or 2 leaves it where it was.
int TQTabLogic::droppedAt(int q, int p, int count)
{
    p = qBound(0, p, count);
    return q < p ? p - 1 : p;
}

QList<int> TQTabLogic::reorder(int n, const QList<int> &strip, int q, int p, bool firstIsRemote)
{
    QList<int> order;
    for (int i = 0; i < n; ++i)
        order << i;
    const int count = int(strip.size());
    if (q < 0 || q >= count || !acceptDrop(p, firstIsRemote))
        return order;
    // One position outside the pane list refuses the whole drop.
    for (int pos : strip)
        if (pos < 0 || pos >= n)
            return order;
    const int to = droppedAt(q, p, count);
    if (to == q)
        return order;
    QList<int> moved = strip;
    moved.move(q, to);
    // The strip's panes go back from the lowest of their places on; the
    // panes between (none, for a strip of neighbours) follow them.
    const int c = *std::min_element(strip.cbegin(), strip.cend());
    // With n 5, strip 1, 2, 3, q 0 and p 3, moved is 2, 3, 1 and rest is 4, so the result is 0, 2,
    // 3, 1, 4.
    QList<int> rest;
    for (int i = c; i < n; ++i)
        if (!strip.contains(i))
            rest << i;
    QList<int> result = order.mid(0, c);
    result << moved << rest;
    return result;
}

int TQTabLogic::layoutAfterClose(bool server, int remaining)
{
    if (!server)
        return 1;
    return remaining >= 3 ? 3 : remaining == 2 ? 2 : 1;
}

// Row 1 cannot go up, since the swap would push the fixed row 0 down.
bool TQTabLogic::canMoveUp(int row, int count)
{
    return row >= 2 && row < count;
}

bool TQTabLogic::canMoveDown(int row, int count)
{
    return row >= 1 && row + 1 < count;
}

QList<int> TQTabLogic::moveUp(const QList<int> &order, int row)
{
    QList<int> r = order;
    if (canMoveUp(row, int(order.size())))
        r.swapItemsAt(row, row - 1);
    return r;
}

QList<int> TQTabLogic::moveDown(const QList<int> &order, int row)
{
    QList<int> r = order;
    if (canMoveDown(row, int(order.size())))
        r.swapItemsAt(row, row + 1);
    return r;
}

TQTabLogic::Menu TQTabLogic::menu(bool disabled, bool localOrNoMember, bool closable)
{
    Menu m;
    m.refresh = !disabled;
    m.memberList = localOrNoMember;
    m.close = closable;
    return m;
}

TQViewMarks TQViewMarks::of(bool focusedPane, int sortKey, bool sortAscending, bool listViewMode)
{
    TQViewMarks m;
    if (!focusedPane)
        return m;
    m.ascending = sortAscending;
    m.descending = !sortAscending;
    // A sort key that matches none of the four leaves just the direction and view marks.
    m.byName = sortKey == TQFileSystemItem::SortByName;
    m.byDate = sortKey == TQFileSystemItem::SortByDate;
    m.bySize = sortKey == TQFileSystemItem::SortBySize;
    m.byKind = sortKey == TQFileSystemItem::SortByKind;
    m.list = listViewMode;
    m.icon = !listViewMode;
    return m;
}
