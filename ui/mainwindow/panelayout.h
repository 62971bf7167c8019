#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

// The arithmetic of the panes side by side: which panes a layout of one,
// two or three shows, where they go in the pane area, which location
// controls are enabled, and the status bar's texts. No windows here.
struct TQPaneLayout
{
    int layout = 1;       // the layout asked for (1, 2, 3)
    int count = 1;        // the layout in effect (fewer panes fall back)
    int first = 0;        // index of the first shown pane
    bool canFirst = false, canPrev = false, canNext = false, canLast = false;

    // n panes, f the focused pane (0 when none).
    static TQPaneLayout apply(int layout, int n, int f);
    // The places of the shown panes in an area of w × h.
    static QList<QRect> geometry(int count, int w, int h);
    // The layout the toolbar's layout button goes to next.
    static int switchTabCount(int layout, int n);
    // The pane the location controls go to, from the first shown pane
    // and the number shown.
    static int naviToPrev(int first);
    static int naviToNext(int first, int shown, int n);
    static int naviToLast(int shown, int n);

    // "、%.2f %@ 空き" of a byte count (KB, MB, GB).
    static QString formatNumber(quint64 bytes);
    // "%ld 項目%@" or "%ld 項目中の %ld 項目を選択%@".
    static QString statusText(int displayCount, int selectedCount, const QString &freeText);
};
