#include "ui/mainwindow/mainwindow.h"

#include "core/globaldata.h"
#include "device/wifi/commonfunctions.h"
#include "network/connectbutton.h"
#include "ui/controls/hoverbutton.h"
#include "ui/controls/images.h"
#include "ui/controls/plaintext.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/toolbarstate.h"

#include <QAction>
#include <QFontMetricsF>
#include <QToolBar>
#include <QToolButton>

void TQMainWindowController::makeToolBar()
{
    m_toolBar = addToolBar(tr("ツールバー"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(action(TQAction::DisplayToolBar), &QAction::toggled, m_toolBar, &QToolBar::setVisible);
    const struct
    {
        const char *name;
        const char *image;
        QString text;
        TQAction command;
    } buttons[] = {
        {"memberListButton", "tb_member", tr("メンバー"), TQAction::MemberList},
        {"dataMultiSendButton", "tb_multisend", tr("一斉送信"), TQAction::DataMulticast},
        {"chatMessageButton", "tb_message", tr("メッセージ"), TQAction::MessageOn},
        {"changeTabViewButton", "tb_tabview", tr("タブ表示"), TQAction::SwitchTabCount},
        {"publishBoxSelectButton", "tb_publishbox", tr("公開ボックス"), TQAction::SelectPublishBox},
        {"refreshAllButton", "tb_refresh", tr("すべて更新"), TQAction::RefreshAllTab},
    };
    for (const auto &b : buttons) {
        QAction *shown = action(b.command);
        if (b.command == TQAction::RefreshAllTab) {
            // The menu's entry asks for a focused pane, the toolbar's
            // button for the server role: the button has an action of its
            // own for the same command.
            shown = new QAction(this);
            connect(shown, &QAction::triggered, this,
                    [this] { controller(TQMenuController::View)->perform(TQAction::RefreshAllTab); });
            m_refreshAllButtonAction = shown;
        }
        shown->setIcon(TQImages::icon(QLatin1String(b.image)));
        shown->setIconVisibleInMenu(false);
        shown->setIconText(b.text); // the menus keep the longer text
        shown->setToolTip(b.text);
        m_toolBar->addAction(shown);
        QWidget *button = m_toolBar->widgetForAction(shown);
        button->setObjectName(QLatin1String(b.name));
        button->setMinimumWidth(72);
    }
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_connectStatusButton = new TQHoverButton;
    m_connectStatusButton->setObjectName(QStringLiteral("connectStatusButton"));
    m_connectStatusButton->setIconSize(QSize(32, 32));
    m_connectStatusButton->setFixedWidth(int(TQConnectButton::CaptionWidth) + 48);
    connect(m_connectStatusButton, &QToolButton::clicked, this, [this] {
        controller(TQMenuController::Tool)->perform(TQAction::NetworkSetting);
    });
    m_toolBar->addWidget(m_connectStatusButton);
}

QToolButton *TQMainWindowController::toolButton(const QString &name) const
{
    return m_toolBar->findChild<QToolButton *>(name);
}

TQToolBarState TQMainWindowController::toolBarState() const
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    return TQToolBarState::compute(g->connecting(), TQCommonFunctions::getConnectionMode(), int(panes().size()),
                                   g->softType(), g->softMode());
}

void TQMainWindowController::refreshToolBar()
{
    const TQToolBarState s = toolBarState();
    // The other buttons show the menu's actions, enabled with them.
    m_refreshAllButtonAction->setEnabled(s.refreshAll);
    if (!s.changeImages) {
        validateAll();
        return;
    }
    m_connectStatusButton->setNormalImageName(s.normalImage);
    m_connectStatusButton->setHoverImageName(s.hoverImage);
    const QString modeText = TQTranslation::core(TQCommonFunctions::getConnectionModeText());
    QFont font = m_connectStatusButton->font();
    font.setPointSizeF(11);
    const QFontMetricsF metrics(font);
    const QString title = TQConnectButton::fittedTitle(modeText, [&](const QString &t) { return metrics.horizontalAdvance(t); });
    changeConnectButtonCaption(title, modeText);
    validateAll();
}

void TQMainWindowController::changeConnectButtonCaption(const QString &title, const QString &toolTip)
{
    m_connectStatusButton->setText(title);
    m_connectStatusButton->setToolTip(TQPlainText::toolTip(toolTip)); // a network name from the air
    m_connectStatusButton->update();
}

void TQMainWindowController::changeConnectButtonImage(const QString &imageName)
{
    m_connectStatusButton->setNormalImageName(imageName);
}
