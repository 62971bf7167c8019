/*
 * Builds the main window's toolbar and keeps it in step with the menus and the network. The
 * command buttons carry the menus' own QActions, while the connection button is driven separately
 * through its state, caption and image. makeToolBar() has to run first, since the other methods
 * work on the bar it creates.
 */
#include "ui/mainwindow/mainwindow.h"

#include "core/globaldata.h"
#include "device/wifi/commonfunctions.h"
#include "ui/controls/hoverbutton.h"
#include "ui/mainwindow/maintoolbar.h"
#include "ui/mainwindow/toolbarstate.h"

#include <QAction>

void TQMainWindowController::makeToolBar()
{
    m_toolBar = new TQMainToolBar(tr("ツールバー"), this);
    addToolBar(m_toolBar);
    connect(action(TQAction::DisplayToolBar), &QAction::toggled, m_toolBar, &QToolBar::setVisible);
    const struct
    {
        const char *name;
        const char *image;
        QString text;
        QAction *action;
    } buttons[] = {
        {"memberListButton", "tb_member", tr("メンバー"), action(TQAction::MemberList)},
        {"dataMultiSendButton", "tb_multisend", tr("一斉送信"), action(TQAction::DataMulticast)},
        {"chatMessageButton", "tb_message", tr("メッセージ"), action(TQAction::MessageOn)},
        {"changeTabViewButton", "tb_tabview", tr("タブ表示"), action(TQAction::SwitchTabCount)},
        {"publishBoxSelectButton", "tb_publishbox", tr("公開ボックス"), action(TQAction::SelectPublishBox)},
        {"refreshAllButton", "tb_refresh", tr("すべて更新"), action(TQAction::RefreshAllTab)},
    };
    // The order of the table is the order in which the commands are added; the connection button
    // follows them.
    for (const auto &b : buttons)
        m_toolBar->addCommand(b.action, QLatin1String(b.name), QLatin1String(b.image), b.text);
    m_toolBar->addConnectButton();
    // The connection button is not one of the table's actions, so its click goes straight to the
    // Tool controller as NetworkSetting.
    connect(m_toolBar, &TQMainToolBar::connectButtonClicked, this,
            [this] { controller(TQMenuController::Tool)->perform(TQAction::NetworkSetting); });
}

TQHoverButton *TQMainWindowController::connectStatusButton() const
{
    return m_toolBar->connectButton();
}

QToolButton *TQMainWindowController::toolButton(const QString &name) const
{
    return m_toolBar->button(name);
}

// Reads the state afresh and keeps no copy, so it has to be called again after the network state
// changes.
void TQMainWindowController::refreshToolBar()
{
    // The buttons show the menus' actions, enabled with them; the
    // connection status button follows the network.
    TQGlobalData *g = TQGlobalData::sharedManager();
    m_toolBar->showConnection(TQToolBarState::compute(g->connecting(), TQCommonFunctions::getConnectionMode(), g->softMode()));
    validateAll();
}

void TQMainWindowController::changeConnectButtonCaption(const QString &title, const QString &toolTip)
{
    m_toolBar->setConnectCaption(title, toolTip);
}

void TQMainWindowController::changeConnectButtonImage(const QString &imageName)
{
    m_toolBar->connectButton()->setNormalImageName(imageName);
}
