/*
 * Shows a path as a row of buttons and reports a click as the index of the part. setParts takes
 * the parts and the note, rebuild makes the row's widgets when the parts differ, and fit then
 * shortens, hides or shows them for the present width. A resize runs fit alone, so no button is
 * made anew for it. The part list, the button list and the separator list share their numbering,
 * and fit relies on that when it hides a folder.
 */
#include "ui/explorer/locationbar.h"

#include "ui/controls/plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {
// The label has no parent yet; adding it to the row's layout gives it one.
QLabel *separator()
{
    auto *l = new QLabel(QStringLiteral("›"));
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("locationSeparator"));
    return l;
}
} // namespace

TQLocationBar::TQLocationBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("locationBar"));
    // With Ignored the layout around the bar sets its width without regard to the size hint, so a
    // long path cannot widen the pane.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // This button, its separator and the note are made once and put back into the row by each
    // rebuild; the part buttons are not.
    m_overflow = new QToolButton;
    m_overflow->setObjectName(QStringLiteral("locationOverflow"));
    m_overflow->setText(QStringLiteral("…"));
    m_overflow->setAutoRaise(true);
    m_overflow->setPopupMode(QToolButton::InstantPopup);
    m_overflow->setMenu(new QMenu(m_overflow));
    m_overflow->hide();
    m_overflowSeparator = separator();
    m_overflowSeparator->hide();
    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("locationNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();
    // One height whatever the names' script (the Japanese fallback font,
    // bold for the place shown, is taller than the Latin one).
    QToolButton sample;
    QFont bold = sample.font();
    bold.setBold(true);
    sample.setFont(bold);
    sample.setAutoRaise(true);
    sample.setText(QStringLiteral("あAg"));
    setFixedHeight(sample.sizeHint().height());
}

QString TQLocationBar::note() const { return m_note->text(); }

void TQLocationBar::setParts(const QList<Part> &parts, const QString &note)
{
    // Equal parts keep their buttons, and a new note alone needs no rebuild. fit runs in both
    // cases, since the note's length changes how much room the folders have.
    const bool same = parts.size() == m_parts.size()
                      && std::equal(parts.begin(), parts.end(), m_parts.begin(), [](const Part &a, const Part &b) {
                             return a.kind == b.kind && a.text == b.text && a.path == b.path;
                         });
    m_noteText = note;
    m_note->setText(note);
    m_note->setToolTip(TQPlainText::toolTip(note));
    m_note->setVisible(!note.isEmpty());
    if (!same) {
        m_parts = parts;
        rebuild();
    }
    fit();
}

void TQLocationBar::rebuild()
{
    // Every widget leaves the row; the parts' own go for good.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    // Deleting a layout item leaves its widget alive, so the buttons and separators are deleted
    // here by hand, while the overflow button and the note stay for reuse.
    qDeleteAll(m_buttons);
    qDeleteAll(m_separators);
    m_buttons.clear();
    m_separators.clear();
    for (int i = 0; i < m_parts.size(); ++i) {
        if (i > 0) {
            QLabel *s = separator();
            // Separator i - 1 stands before part i, so separator i stands after it.
            m_separators << s;
            m_layout->addWidget(s);
        }
        if (i == 1) { // the folders that give way go behind this one
            m_layout->addWidget(m_overflow);
            m_layout->addWidget(m_overflowSeparator);
        }
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("locationPart"));
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setToolTip(TQPlainText::toolTip(m_parts[i].text));
        // The last part is where the pane is: it reads as the current one.
        if (i == m_parts.size() - 1) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
        }
        // The captured index stays right because a change of the parts replaces all the buttons.
        connect(b, &QToolButton::clicked, this, [this, i] { Q_EMIT partClicked(i); });
        m_buttons << b;
        m_layout->addWidget(b);
    }
    // With no part or one, the loop never reaches i == 1, so the overflow widgets get their place
    // here.
    if (m_parts.size() < 2) {
        m_layout->addWidget(m_overflow);
        m_layout->addWidget(m_overflowSeparator);
    }
    m_layout->addSpacing(6);
    m_layout->addWidget(m_note);
    m_layout->addStretch(1);
}

// Starts from the full row each time, with all parts shown and an empty menu, so a wider bar
// brings hidden folders back.
void TQLocationBar::fit()
{
    // With 300 pixels of room a part gets up to 100, unless eight average characters need more.
    const int room = qMax(1, width());
    // A part takes at most a third of the row, and never less than a
    // few characters.
    const int longest = qMax(room / 3, fontMetrics().averageCharWidth() * 8);
    for (int i = 0; i < m_buttons.size(); ++i) {
        QToolButton *b = m_buttons[i];
        const QString text = b->fontMetrics().elidedText(m_parts[i].text, Qt::ElideMiddle, longest);
        b->setText(TQPlainText::buttonText(text));
        b->show();
    }
    for (QLabel *s : std::as_const(m_separators))
        s->show();
    m_overflow->hide();
    m_overflowSeparator->hide();
    m_overflow->menu()->clear();
    m_note->setText(m_noteText);
    // Adds up the width hints of the children not hidden, plus the 6 pixels of spacing before the
    // note. isHidden tells of an explicit hide, so the sum also holds before the bar itself is on
    // screen.
    auto used = [&] {
        int w = 6;
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                w += child->sizeHint().width();
        return w;
    };
    // The parts between the member and the place shown give way, nearest
    // the member first; the "…" button's menu goes to them.
    for (int i = 1; i + 1 < m_buttons.size() && used() > room; ++i) {
        // Part i goes with the separator after it. Of A › B › C › D, hiding B leaves A › … › C ›
        // D. The first and the last part are never hidden.
        m_buttons[i]->hide();
        m_separators[i]->hide();
        m_overflow->show();
        m_overflowSeparator->show();
        QAction *a = m_overflow->menu()->addAction(TQPlainText::buttonText(m_parts[i].text));
        connect(a, &QAction::triggered, this, [this, i] { Q_EMIT partClicked(i); });
    }
    if (!m_noteText.isEmpty()) {
        // The folders gave way to the note's full length first; now the note is cut to what is
        // left. With room 300 and 220 used by the rest it gets 80, and never less than 40.
        const int left = room - (used() - m_note->sizeHint().width());
        m_note->setText(m_note->fontMetrics().elidedText(m_noteText, Qt::ElideMiddle, qMax(40, left)));
    }
    updateGeometry();
}

// A minimum width of zero lets the pane become narrower than the row.
QSize TQLocationBar::minimumSizeHint() const { return {0, height()}; }

QSize TQLocationBar::sizeHint() const { return {200, height()}; }

void TQLocationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}
