#pragma once

#include <QList>
#include <QtGlobal>

// The rules of the panes' tab strips and of the tab order dialog, over
// positions in the pane list, without any window: which neighbours a strip
// lists, which tab may be dragged and where it may be dropped, the pane
// list after a drop, the layout after a close, the dialog's buttons and
// the tab menu's entries.
class TQTabLogic
{
public:
    // The width one tab takes in a strip.
    static constexpr int TabWidth = 107;

    // The panes (positions in a list of n) the strip of the pane at self
    // lists, in list order. Without the strip's neighbours (the two- and
    // three-pane layouts) the pane alone. Otherwise as many as fit the
    // width (one tab per 107 points, the own tab always): up to three of the
    // nearest to the left, then the nearest to the right, then further to
    // the left when the right runs out.
    static QList<int> stripTabs(int self, int n, int width, bool displayOtherTab);

    // Whether the tab at strip position index may be dragged: the strip
    // shows its neighbours, and the tab is not the own (local) pane in
    // front.
    static bool canDrag(int index, bool firstIsLocal, bool displayOtherTab);
    // Whether a drop between tabs at position p (0 = in front of the first)
    // is taken: in front of the first tab only when that tab's pane is
    // another member's.
    static bool acceptDrop(int p, bool firstIsRemote);
    // Where a tab at strip position q lands when dropped at position p of
    // a strip of count tabs (positions past the end mean the end).
    static int droppedAt(int q, int p, int count);
    // The pane list (pane positions 0 .. n-1 in their current order) after
    // the tab at strip position q of the strip listing these pane positions
    // was dropped at p: the strip's panes take the places from the lowest
    // of them on, in the strip's new order. The answer lists the old
    // positions in the new order; a refused drop gives the list unchanged.
    static QList<int> reorder(int n, const QList<int> &strip, int q, int p, bool firstIsRemote);

    // The layout after a close left `remaining` panes: the server software
    // shows three, two or one; the client software always one.
    static int layoutAfterClose(bool server, int remaining);

    // The tab order dialog: the own pane stays first.
    static bool canMoveUp(int row, int count);
    static bool canMoveDown(int row, int count);
    // The row order after moving the row up or down (unchanged when the
    // button is not enabled).
    static QList<int> moveUp(const QList<int> &order, int row);
    static QList<int> moveDown(const QList<int> &order, int row);

    // The tab menu's three entries: refresh, member list, close.
    struct Menu
    {
        bool refresh = false;    // a pane that answers
        bool memberList = false; // the own pane or one without a member
        bool close = false;      // another member's pane
    };
    static Menu menu(bool disabled, bool localOrNoMember, bool closable);
};

// The View menu's check marks from the focused pane.
struct TQViewMarks
{
    bool icon = false, list = false;
    bool byName = false, byDate = false, bySize = false, byKind = false;
    bool ascending = false, descending = false;

    // No focused pane: no marks. sortKey: a TQFileSystemItem::SortKey.
    static TQViewMarks of(bool focusedPane, int sortKey, bool sortAscending, bool listViewMode);
};
