#include "ui/mainwindow/panewidget.h"

#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

TQPaneWidget::TQPaneWidget(Kind kind, const QString &memberName, const QString &memberIp, int colorIndex,
                           QWidget *parent)
    : QFrame(parent), m_kind(kind), m_memberName(memberName), m_memberIp(memberIp), m_colorIndex(colorIndex)
{
    setObjectName(QStringLiteral("explorerPane"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("paneHeader"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setContentsMargins(10, 0, 10, 0);
    // One height whatever script the name is in (the Japanese fallback
    // font is taller than the Latin one).
    m_header->setFixedHeight(qMax(26, QFontMetrics(m_header->font()).height() * 3 / 2 + 4));
    layout->addWidget(m_header);
    m_explorer = new TQExplorerViewController(TQExplorerViewController::Kind(kind), memberIp, colorIndex);
    m_explorer->setAccountName(memberName);
    m_explorer->setColorIndex(colorIndex);
    connect(m_explorer, &TQExplorerViewController::focusRequested, this, [this] { setFocus(); });
    layout->addWidget(m_explorer, 1);
    setFocusProxy(m_explorer->listView());
    restyle();
}

QString TQPaneWidget::headerText() const
{
    return m_header->text();
}

void TQPaneWidget::reloadBox()
{
    m_explorer->reloadBox();
}

void TQPaneWidget::setAccountName(const QString &name)
{
    m_memberName = name;
    m_explorer->setAccountName(name);
    restyle();
}

void TQPaneWidget::setColorIndex(int index)
{
    m_colorIndex = index;
    m_explorer->setColorIndex(index);
    restyle();
}

void TQPaneWidget::setDisabled(bool disabled)
{
    m_disabled = disabled;
    m_explorer->setDisable(disabled);
    restyle();
}

bool TQPaneWidget::focused() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

QColor TQPaneWidget::color(int index)
{
    static const QColor colors[8] = {QColor(0x3f, 0x7f, 0xd4), QColor(0xe0, 0x6f, 0xa8), QColor(0xee, 0x8a, 0x2e),
                                     QColor(0xe2, 0xbf, 0x1f), QColor(0x4c, 0xaa, 0x4f), QColor(0x4e, 0xb8, 0xdf),
                                     QColor(0x8d, 0x62, 0xc6), QColor(0x9a, 0x9a, 0x9a)};
    return colors[qBound(0, index, 7)];
}

void TQPaneWidget::restyle()
{
    QString text = m_kind == Placeholder ? tr("メンバー未選択") : m_memberName;
    if (m_disabled)
        text += tr("（応答なし）");
    m_header->setText(text);
    const QColor c = color(m_colorIndex);
    m_header->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold;").arg(c.name()));
}
