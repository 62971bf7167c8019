/*
 * Builds a frameless start-up window with a logo, the program name in large type and one line of
 * progress text. That line is the only part that changes later, and the label itself holds the
 * text, so reading it back gives what was last set.
 */
#include "ui/startup/splashwindow.h"

#include "ui/controls/images.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TQSplashWindowController::TQSplashWindowController(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashWindow"));
    setWindowTitle(tr("ヴェルモラ"));
    // A QWidget subclass paints its style sheet background only with this attribute. The selector
    // below matches the object name, which keeps the border off the child labels.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SplashWindow { background: white; border: 1px solid #9aa7b4; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    auto *top = new QHBoxLayout;
    auto *logo = new QLabel;
    logo->setPixmap(TQImages::pixmap(QStringLiteral("velmora"), QSize(72, 72), devicePixelRatioF()));
    top->addWidget(logo);
    auto *name = new QLabel(tr("ヴェルモラ"));
    QFont big = name->font();
    // Scales the default font, so 9 points become 18.
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    name->setFont(big);
    name->setStyleSheet(QStringLiteral("color: #2f6db5;"));
    top->addWidget(name, 1);
    layout->addLayout(top);
    m_textField = new QLabel;
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setMinimumWidth(360);
    m_textField->setTextFormat(Qt::PlainText);
    layout->addSpacing(12);
    layout->addWidget(m_textField);
}

void TQSplashWindowController::setProgressMessage(const QString &text)
{
    m_textField->setText(text);
}

QString TQSplashWindowController::progressMessage() const
{
    return m_textField->text();
}
