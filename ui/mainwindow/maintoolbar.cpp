/*
 * Builds a fixed toolbar over actions owned elsewhere and ends it with a connection button that
 * belongs to the bar itself. addConnectButton comes after the addCommand calls, because the order
 * of adding is the order on screen, and before showConnection or setConnectCaption, which write to
 * the button it makes. Clicks on that button leave as connectButtonClicked.
 */
#include "ui/mainwindow/maintoolbar.h"

#include "device/wifi/commonfunctions.h"
#include "network/connectbutton.h"
#include "ui/controls/hoverbutton.h"
#include "ui/controls/images.h"
#include "ui/controls/plaintext.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/toolbarstate.h"

#include <QAction>
#include <QFontMetricsF>
#include <QToolButton>

TQMainToolBar::TQMainToolBar(const QString &title, QWidget *parent) : QToolBar(title, parent)
{
    setObjectName(QStringLiteral("toolBar"));
    setMovable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void TQMainToolBar::addCommand(QAction *action, const QString &objectName, const QString &image, const QString &text)
{
    action->setIcon(TQImages::icon(image));
    // The menus share this action, and the image is meant for the toolbar only.
    action->setIconVisibleInMenu(false);
    action->setIconText(text);
    action->setToolTip(text);
    addAction(action);
    // The button exists only once addAction has made it, so the name and width come last.
    QWidget *button = widgetForAction(action);
    button->setObjectName(objectName);
    button->setMinimumWidth(72);
}

void TQMainToolBar::addConnectButton()
{
    // The empty widget takes up the free width and so pushes the connection button to the right
    // edge.
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    m_connect = new TQHoverButton;
    m_connect->setObjectName(QStringLiteral("connectStatusButton"));
    m_connect->setIconSize(QSize(32, 32));
    m_connect->setFixedWidth(int(TQConnectButton::CaptionWidth) + 48);
    connect(m_connect, &QToolButton::clicked, this, &TQMainToolBar::connectButtonClicked);
    addWidget(m_connect);
}

QToolButton *TQMainToolBar::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

void TQMainToolBar::showConnection(const TQToolBarState &s)
{
    // A state without new images leaves the caption and tooltip as they are too.
    if (!s.changeImages)
        return;
    m_connect->setNormalImageName(s.normalImage);
    m_connect->setHoverImageName(s.hoverImage);
    const QString modeText = TQTranslation::core(TQCommonFunctions::getConnectionModeText());
    // The title is measured at 11 points on a copy of the font; the button's own font is not
    // changed.
    QFont font = m_connect->font();
    font.setPointSizeF(11);
    const QFontMetricsF metrics(font);
    const QString title = TQConnectButton::fittedTitle(modeText, [&](const QString &t) { return metrics.horizontalAdvance(t); });
    // The title has been fitted to the button, so the tooltip carries the whole text.
    setConnectCaption(title, modeText);
}

void TQMainToolBar::setConnectCaption(const QString &title, const QString &toolTip)
{
    m_connect->setText(title);
    m_connect->setToolTip(TQPlainText::toolTip(toolTip)); // a network name from the air
    m_connect->update();
}
