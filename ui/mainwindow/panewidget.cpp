#include "ui/mainwindow/panewidget.h"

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
    m_body = new QLabel;
    m_body->setObjectName(QStringLiteral("paneBody"));
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    m_body->setText(kind == Placeholder ? tr("メンバーを選択してください。\n「設定」メニューの「メンバーリスト」から選べます。")
                                        : QString());
    layout->addWidget(m_body, 1);
    restyle();
}

QString TQPaneWidget::headerText() const
{
    return m_header->text();
}

void TQPaneWidget::setAccountName(const QString &name)
{
    m_memberName = name;
    restyle();
}

void TQPaneWidget::setColorIndex(int index)
{
    m_colorIndex = index;
    restyle();
}

void TQPaneWidget::setDisabled(bool disabled)
{
    m_disabled = disabled;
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
