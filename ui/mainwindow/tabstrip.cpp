/*
 * Lays out and paints a row of tabs and turns mouse input into signals, without changing the tab
 * list itself. layoutTabs() stores each tab's left edge and width; tabRect() reads them, and
 * painting, hit testing and drop positions all go through it, so the layout must be redone
 * whenever the tabs, the width or the font change. A press records the tab, a move may turn it
 * into a drag, and the release decides which signal goes out. The rules for dragging and dropping
 * come from TQTabLogic.
 */
#include "ui/mainwindow/tabstrip.h"

#include "ui/controls/images.h"
#include "ui/controls/panecolors.h"
#include "ui/controls/plaintext.h"
#include "ui/controls/shortentext.h"
#include "ui/mainwindow/tablogic.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace {
// The image names count from 1, so a bounded index of 0 gives tab_c01.
QString tabImage(int colorIndex)
{
    return QStringLiteral("tab_c0%1").arg(TQPaneColorIndex::bounded(colorIndex) + 1);
}

QString closeImage(int colorIndex)
{
    return QStringLiteral("tab_closebtn_c0%1_normal").arg(TQPaneColorIndex::bounded(colorIndex) + 1);
}

// Measuring, shortening and painting must all use this bold font; with the plain one the names
// would be measured too narrow and run out of their tabs.
QFont tabFont(const QFont &base)
{
    QFont f = base;
    f.setBold(true);
    return f;
}
} // namespace

TQTabStrip::TQTabStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabStrip"));
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One height whatever script the names are in (the Japanese fallback
    // font is taller than the Latin one).
    setFixedHeight(qMax(28, QFontMetrics(tabFont(font())).height() * 3 / 2 + 6));
}

void TQTabStrip::setTabs(const QList<Tab> &tabs)
{
    m_tabs = tabs;
    // The press and drop positions index the old list, so a press or drag under way ends here.
    m_pressed = -1;
    m_dragging = false;
    m_dropAt = -1;
    layoutTabs();
    update();
}

QSize TQTabStrip::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < m_tabs.size(); ++i)
        w += naturalWidth(i);
    return {qMax(w, TQTabLogic::TabWidth), height()};
}

int TQTabStrip::naturalWidth(int index) const
{
    const QFontMetricsF metrics(tabFont(font()));
    // The text's room: 10 on either side, and the close button's 18.
    int w = int(std::ceil(metrics.horizontalAdvance(m_tabs[index].name))) + 20 + 2;
    if (m_tabs[index].closable)
        w += 18;
    return qMax(TQTabLogic::TabWidth, w);
}

void TQTabStrip::layoutTabs()
{
    const int n = int(m_tabs.size());
    m_left.clear();
    m_width.clear();
    if (n == 0)
        return;
    const int room = qMax(1, width());
    QList<int> natural;
    int total = 0;
    int current = -1;
    for (int i = 0; i < n; ++i) {
        natural << naturalWidth(i);
        total += natural.last();
        if (m_tabs[i].current)
            current = i;
    }
    QList<int> widths = natural;
    if (total > room) {
        if (n == 1) {
            widths[0] = room;
        } else {
            // The neighbours give way first, down to a share each of
            // what the own tab leaves; the own tab then takes the rest.
            const int others = current >= 0 ? n - 1 : n;
            // With room 400 and natural widths of 200 for the own tab and 150 for each of two
            // neighbours, least is 107, own is 400 - 214 = 186 and share is 107, which fills the
            // strip exactly. Without a current tab own is 0 and all the tabs get the same share at
            // most.
            const int least = qMax(1, qMin(TQTabLogic::TabWidth, room / n));
            const int own = current >= 0 ? qMin(natural[current], room - least * others) : 0;
            const int share = qMax(1, (room - own) / others);
            for (int i = 0; i < n; ++i)
                widths[i] = i == current ? own : qMin(natural[i], share);
        }
    }
    int x = 0;
    for (int i = 0; i < n; ++i) {
        m_left << x;
        m_width << widths[i];
        x += widths[i];
    }
}

void TQTabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void TQTabStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The names' widths depend on the font, so the stored edges are out of date after a change.
    if (event->type() == QEvent::FontChange)
        layoutTabs();
}

// Far less than the tabs ask for, so that a layout can make the strip narrow; layoutTabs() then
// shrinks the tabs.
QSize TQTabStrip::minimumSizeHint() const
{
    return {40, height()};
}

QRect TQTabStrip::tabRect(int index) const
{
    if (index < 0 || index >= m_tabs.size() || index >= m_left.size())
        return {};
    return QRect(m_left[index], 0, m_width[index], height());
}

// QRect::right() is the last pixel inside the rectangle, hence the + 1. A tab at 0 that is 107
// wide has its button on pixels 83 to 98, which leaves 8 free at the right. A tab that cannot be
// closed gives an empty rectangle, which contains no point, so callers need no check of their own.
QRect TQTabStrip::closeRect(int index) const
{
    if (index < 0 || index >= m_tabs.size() || !m_tabs[index].closable)
        return {};
    const QRect r = tabRect(index);
    return QRect(r.right() - 8 - 16 + 1, r.center().y() - 8 + 2, 16, 16);
}

int TQTabStrip::tabAt(const QPoint &pos) const
{
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabRect(i).contains(pos))
            return i;
    return -1;
}

// For two tabs of 107 the middles lie at 53 and 160: x 60 gives 1, x 200 gives 2, the place after
// the last tab.
int TQTabStrip::dropPosition(int x) const
{
    // Before the first tab whose middle lies right of x.
    for (int i = 0; i < m_tabs.size(); ++i)
        if (x < tabRect(i).center().x())
            return i;
    return int(m_tabs.size());
}

QString TQTabStrip::shownName(int index) const
{
    if (index < 0 || index >= m_tabs.size())
        return {};
    const QRect r = tabRect(index);
    // These margins match those in naturalWidth(), which adds 2 more to spare, so a tab at its
    // natural width has room for its whole name.
    double room = r.width() - 20.0;
    if (m_tabs[index].closable)
        room -= 18;
    const QFontMetricsF metrics(tabFont(font()));
    return TQShortenText::fit(m_tabs[index].name, room, [&](const QString &t) { return metrics.horizontalAdvance(t); });
}

void TQTabStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(tabFont(font()));
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < m_tabs.size(); ++i) {
        const Tab &t = m_tabs[i];
        const QRect r = tabRect(i);
        // The pane's own tab in full colour, its neighbours paler behind it.
        p.setOpacity(t.current ? 1.0 : 0.55);
        p.drawPixmap(r, TQImages::pixmap(tabImage(t.colorIndex), r.size(), dpr));
        // Back to full opacity before the text, so that the names on the paler tabs stay as
        // readable as the own one.
        p.setOpacity(1.0);
        p.setPen(Qt::white);
        QRect text = r.adjusted(10, 2, -10, 0);
        if (t.closable)
            text.setRight(closeRect(i).left() - 2);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shownName(i));
        if (t.closable) {
            const QRect c = closeRect(i);
            p.drawPixmap(c, TQImages::pixmap(closeImage(t.colorIndex), c.size(), dpr));
        }
    }
    if (m_dragging && m_dropAt >= 0) {
        // A drop after the last tab has no tab to take the edge from, so the line goes just past
        // the last one. The bounds keep the line, 3 wide, inside the widget at both ends.
        const int edge = m_dropAt < m_tabs.size() ? tabRect(m_dropAt).left() : tabRect(int(m_tabs.size()) - 1).right() + 1;
        const int x = qBound(1, edge, width() - 2);
        p.setPen(QPen(palette().color(QPalette::Highlight), 3));
        p.drawLine(x, 2, x, height() - 2);
    }
}

void TQTabStrip::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int i = tabAt(pos);
    // The menu is asked for on the press, and the state of a left press is left alone.
    if (event->button() == Qt::RightButton) {
        if (i >= 0)
            Q_EMIT menuRequested(i, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A press beside the tabs stores -1, which makes the move and the release that follow do
    // nothing.
    m_pressed = i;
    m_pressedClose = i >= 0 && closeRect(i).contains(pos);
    m_pressPos = pos;
    m_dragging = false;
    m_dropAt = -1;
}

void TQTabStrip::mouseMoveEvent(QMouseEvent *event)
{
    // A press that began on the close button never becomes a drag, however far the mouse goes.
    if (m_pressed < 0 || m_pressedClose || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    if (!m_dragging) {
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        const bool firstIsLocal = !m_tabs.isEmpty() && m_tabs.first().local;
        // A refused drag leaves m_dragging false, so releasing over the same tab still counts as a
        // click. The check runs just until the drag has begun.
        if (!TQTabLogic::canDrag(m_pressed, firstIsLocal, m_dragEnabled))
            return;
        m_dragging = true;
    }
    m_dropAt = dropPosition(pos.x());
    const bool firstIsRemote = !m_tabs.isEmpty() && m_tabs.first().closable;
    // -1 hides the drop line and makes a release here end the drag without a signal.
    if (!TQTabLogic::acceptDrop(m_dropAt, firstIsRemote))
        m_dropAt = -1;
    update();
}

void TQTabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The state is copied and cleared before any signal goes out, so a slot that calls setTabs()
    // or repaints the strip finds no drag under way. m_pressedClose may stay as it is, because it
    // counts only while m_pressed is 0 or more, and the next left press sets it again.
    const int pressed = m_pressed;
    const bool wasDragging = m_dragging;
    const int dropAt = m_dropAt;
    const bool pressedClose = m_pressedClose;
    m_pressed = -1;
    m_dragging = false;
    m_dropAt = -1;
    update();
    if (pressed < 0)
        return;
    const QPoint pos = event->position().toPoint();
    if (wasDragging) {
        // Dropping tab 1 at 1 or 2 would leave it in place, so nothing is reported. The signal
        // carries the raw drop position, not the landing place; the receiver has to pass it on as
        // p to TQTabLogic::reorder() or droppedAt().
        if (dropAt >= 0 && TQTabLogic::droppedAt(pressed, dropAt, int(m_tabs.size())) != pressed)
            Q_EMIT tabDropped(pressed, dropAt);
        return;
    }
    if (pressedClose) {
        // Moving off the button before the release cancels the close, and it does not turn into a
        // click either.
        if (closeRect(pressed).contains(pos))
            Q_EMIT closeRequested(pressed);
        return;
    }
    if (tabAt(pos) == pressed)
        Q_EMIT tabClicked(pressed);
}

bool TQTabStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int i = tabAt(help->pos());
        if (i < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Handing over the tab's rectangle makes Qt hide the tip once the mouse leaves that tab.
        QToolTip::showText(help->globalPos(), closeRect(i).contains(help->pos()) ? tr("閉じる") : TQPlainText::toolTip(m_tabs[i].name), this,
                           tabRect(i));
        return true;
    }
    return QWidget::event(event);
}
