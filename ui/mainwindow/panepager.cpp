/*
 * Shows the navigation buttons and a row of dots for the panes, and reports clicks without moving
 * anything itself. A click emits moveRequested(); the new position appears when showLayout() is
 * next called with the resulting layout.
 */
#include "ui/mainwindow/panepager.h"

#include "ui/controls/images.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

TQPanePager::TQPanePager(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 4);
    const struct
    {
        const char *name;
        const char *image;
        TQAction control;
    } buttons[4] = {
        {"locationTopButton", "navi_top", TQAction::NaviToFirst},
        {"locationPrevButton", "navi_prev", TQAction::NaviToPrev},
        {"locationNextButton", "navi_next", TQAction::NaviToNext},
        {"locationLastButton", "navi_last", TQAction::NaviToLast},
    };
    row->addStretch();
    // The dots label goes in before the third button, which puts it between the backward and the
    // forward pair. The index into m_buttons is the one showLayout() relies on.
    for (int i = 0; i < 4; ++i) {
        if (i == 2) {
            m_dots = new QLabel;
            m_dots->setObjectName(QStringLiteral("locationImage"));
            m_dots->setFixedSize(180, 16);
            row->addWidget(m_dots);
        }
        auto *button = new QToolButton;
        button->setObjectName(QLatin1String(buttons[i].name));
        button->setIcon(TQImages::icon(QLatin1String(buttons[i].image)));
        button->setAutoRaise(true);
        button->setEnabled(false);
        // The lambda takes a copy, since the table is gone once the constructor returns.
        const TQAction control = buttons[i].control;
        connect(button, &QToolButton::clicked, this, [this, control] { emit moveRequested(control); });
        row->addWidget(button);
        m_buttons[i] = button;
    }
    row->addStretch();
}

void TQPanePager::showLayout(const TQPaneLayout &l, int n)
{
    m_buttons[0]->setEnabled(l.canFirst);
    m_buttons[1]->setEnabled(l.canPrev);
    m_buttons[2]->setEnabled(l.canNext);
    m_buttons[3]->setEnabled(l.canLast);
    drawDots(l, n);
    setVisible(n > 1);
}

// With n = 5, first = 1 and count = 3, x starts at (180 - 70) / 2 = 55: a dot there, the 42 wide
// block at 69 and a last dot at 111. The count must be at least 1, as apply() ensures, or the loop
// would stand still at the block.
void TQPanePager::drawDots(const TQPaneLayout &l, int n)
{
    const int width = m_dots->width();
    const qreal ratio = devicePixelRatioF();
    // The pixmap has physical pixels, and the ratio set on it lets the drawing below use logical
    // ones.
    QPixmap dots(QSize(width, 16) * ratio);
    dots.setDevicePixelRatio(ratio);
    dots.fill(Qt::transparent);
    QPainter painter(&dots);
    int x = (width - 14 * n) / 2;
    for (int i = 0; i < n;) {
        if (i == l.first) {
            const QString block = QStringLiteral("navi_dot%1C").arg(l.count);
            painter.drawPixmap(x, 0, TQImages::pixmap(block, QSize(14 * l.count, 16), ratio));
            x += 14 * l.count;
            i += l.count;
        } else {
            painter.drawPixmap(x, 0, TQImages::pixmap(QStringLiteral("navi_dot"), QSize(14, 16), ratio));
            x += 14;
            ++i;
        }
    }
    painter.end();
    m_dots->setPixmap(dots);
}
