/*
 * Works out which panes are shown, where they go and what the status bar says, as pure functions
 * of their arguments. The count from apply() is the one to hand to geometry() and, as the number
 * shown, to the navigation steps.
 */
#include "ui/mainwindow/panelayout.h"

#include <QCoreApplication>

// Starts the block at the focused pane, or moves it left when it would run past the end. With
// layout 3, n = 5 and f = 4, 4 + 2 >= 5 gives first = 2: going back is possible, going on is not.
TQPaneLayout TQPaneLayout::apply(int layout, int n, int f)
{
    TQPaneLayout r;
    r.layout = layout;
    int count = qBound(1, layout, 3);
    // Fewer panes than the layout shows: the next smaller layout.
    while (count > 1 && n < count)
        --count;
    r.count = count;
    if (n <= 0)
        return r;
    f = qBound(0, f, n - 1);
    const int a = (f + count - 1 >= n) ? n - count : f;
    r.first = qMax(0, a);
    r.canFirst = r.canPrev = r.first > 0;
    r.canNext = r.canLast = r.first + count < n;
    return r;
}

// Margins are 20 and gaps 10: w = 650 with two panes gives widths of 300 at x = 20 and 330.
QList<QRect> TQPaneLayout::geometry(int count, int w, int h)
{
    const int height = h - 40;
    switch (count) {
    case 2: {
        const int pw = (w - 50) / 2;
        return {QRect(20, 20, pw, height), QRect(pw + 30, 20, pw, height)};
    }
    case 3: {
        const int pw = (w - 60) / 3;
        return {QRect(20, 20, pw, height), QRect(pw + 30, 20, pw, height), QRect(2 * pw + 40, 20, pw, height)};
    }
    default:
        return {QRect(20, 20, w - 40, height)};
    }
}

int TQPaneLayout::switchTabCount(int layout, int n)
{
    switch (layout) {
    case 1:
        return n >= 2 ? 2 : 1;
    case 2:
        return n >= 3 ? 3 : 1;
    default:
        return 1;
    }
}

int TQPaneLayout::naviToPrev(int first)
{
    return qMax(0, first - 1);
}

// Steps by one pane and stops at the last full block.
int TQPaneLayout::naviToNext(int first, int shown, int n)
{
    return first + shown + 1 < n ? first + 1 : n - shown;
}

int TQPaneLayout::naviToLast(int shown, int n)
{
    return qMax(0, n - shown);
}

// The unit changes above 999, not at 1024, so 1000 KiB reads 0.98 MiB.
QString TQPaneLayout::formatNumber(quint64 bytes)
{
    double x = double(bytes) / 1024;
    QString unit = QStringLiteral("KiB");
    if (x > 999) {
        x /= 1024;
        unit = QStringLiteral("MiB");
    }
    if (x > 999) {
        x /= 1024;
        unit = QStringLiteral("GiB");
    }
    return QCoreApplication::translate("TQPaneLayout", "、%1 %2 空き").arg(QString::number(x, 'f', 2), unit);
}

QString TQPaneLayout::statusText(int r, int k, const QString &freeText)
{
    // %n: the count the language's plural forms follow.
    if (k < 1)
        return QCoreApplication::translate("TQPaneLayout", "%n 項目%1", nullptr, r).arg(freeText);
    return QCoreApplication::translate("TQPaneLayout", "%n 項目中の %1 項目を選択%2", nullptr, r).arg(k).arg(freeText);
}
