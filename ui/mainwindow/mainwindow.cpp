/*
 * Holds the main window together from construction to quitting. The constructor builds the
 * controllers, actions, menus and bars, so the window exists before the start-up is done;
 * initialize then registers it in the global state and makes the first pane. Focus changes run
 * through firstResponderChanged, which brings the pane commands, status bar and toolbar into line.
 * Quitting, ejecting and closing the window all end in finishAndTerminate, with m_quitting and
 * m_ejecting keeping a second request out. The setting commands run modal dialogs and store values
 * only after Ok.
 */
#include "ui/mainwindow/mainwindow.h"
#include "ui/search/searcheverywhere.h"

#include "core/config.h"
#include "core/connectionstate.h"
#include "core/globaldata.h"
#include "core/usersetting.h"
#include "runtime/app.h"
#include "runtime/devicecommands.h"
#include "ui/about/aboutwindow.h"
#include "ui/boxes/boxdialogs.h"
#include "ui/explorer/openeddocuments.h"
#include "ui/controls/hoverbutton.h"
#include "ui/controls/images.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/messages/toolwindows.h"
#include "ui/network/channelsettingwindow.h"
#include "ui/settings/accountsettingwindows.h"
#include "ui/settings/memberlistwindow.h"
#include "ui/controls/panecolors.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QTimer>

TQGlobalData *TQMainWindowController::global()
{
    return TQGlobalData::sharedManager();
}

bool TQMainWindowController::isServer()
{
    return global()->softType() == TQSoftType::Server;
}

TQMainWindowController::TQMainWindowController(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(TQImages::icon(QStringLiteral("velmora")));
    m_toolWindows = new TQToolWindows(this);
    for (auto kind : {TQMenuController::App, TQMenuController::File, TQMenuController::Edit, TQMenuController::View,
                      TQMenuController::Setting, TQMenuController::Tool})
        m_controllers.append(new TQMenuItemController(kind, this));
    makeActions();
    makeMenus();
    makeToolBar();
    makeCentral();
    makeStatusBar();
    m_searchEverywhere = new TQSearchEverywhere(this);
    m_baseTitle = tr("ヴェルモラ");
    updateTitle();
    resize(960, 640);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus going to another window, such as a dialog, is ignored, so this window's first
        // responder stays as it was. A null now, when no widget has the focus, does pass and
        // clears it.
        if (now && now->window() != this)
            return;
        if (now == m_firstResponder)
            return;
        m_firstResponder = now;
        firstResponderChanged();
    });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TQMainWindowController::validateAll);
    m_recheck = new QTimer(this);
    m_recheck->setObjectName(QStringLiteral("folderRecheck"));
    connect(m_recheck, &QTimer::timeout, this, [this] {
        // Ticks are skipped while nobody can see the window; changeEvent lists the folders again
        // when it becomes active.
        if (isVisible() && !isMinimized())
            recheckFocusedPane();
    });
    // An interval of 0 or less leaves the timer stopped, and only the window's activation rechecks
    // the folders.
    if (const int ms = TQConfig::folderRecheckMs(); ms > 0)
        m_recheck->start(ms);
    // A change of network begins or ends on a background thread; the
    // toolbar and the menus follow it here, on this window's thread.
    connect(TQConnectionState::instance(), &TQConnectionState::connectingChanged, this,
            &TQMainWindowController::refreshToolBar);
    validateAll();
}

TQMainWindowController::~TQMainWindowController()
{
    // The children go before QObject's own destructor would cut these
    // connections; the focus moves while they go.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    disconnect(TQConnectionState::instance(), nullptr, this, nullptr);
    // Each pane leaves the global state before it is deleted, so that no pointer to a deleted pane
    // stays there.
    for (const auto &p : std::as_const(m_panes))
        global()->removeExplorerPane(p.data());
    qDeleteAll(panes());
    m_panes.clear();
    // Another window may have registered itself since; only this window's own entry is cleared.
    if (global()->mainWindow() == this)
        global()->setMainWindow(nullptr);
}

void TQMainWindowController::initialize()
{
    TQGlobalData *g = global();
    m_baseTitle = isServer() ? tr("ヴェルモラ　サーバーソフト") : tr("ヴェルモラ　クライアントソフト");
    updateTitle();
    g->setMainView(m_mainView);
    g->setMainWindow(this);
    g->setMainWindowViewController(this);
    g->setMainWindowAppController(controller(TQMenuController::App));
    g->setMainWindowToolController(controller(TQMenuController::Tool));
    // Panes from an earlier setup are dropped, so the window starts again with exactly one.
    // Entries whose pane is already gone are null, and deleting null does nothing.
    for (const auto &p : m_panes)
        delete p;
    m_panes.clear();
    // The server software starts with the user's own pane, in the stored name and colour. The
    // client software has no pane of its own and starts with a placeholder, which the first
    // member's pane replaces.
    TQPaneWidget *first = isServer()
                              ? addPane(TQPaneWidget::Own, TQUserSetting::userName(), QString(), TQUserSetting::colorIndex())
                              : addPane(TQPaneWidget::Placeholder, QString(), QString(), TQPaneColorIndex::MemberGone);
    changeTabCount(1);
    first->setFocus();
    // The offline images are set first because showConnection leaves the button alone when a state
    // brings no new images.
    connectStatusButton()->setNormalImageName(QStringLiteral("offline_normal"));
    connectStatusButton()->setHoverImageName(QStringLiteral("offline_mouse_over"));
    refreshToolBar();
}

void TQMainWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placePanes();
}

void TQMainWindowController::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show refreshes the toolbar; later ones just place the panes.
    if (!m_loaded) {
        m_loaded = true;
        refreshToolBar();
    }
    placePanes();
}

void TQMainWindowController::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain is of
    // interest.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        recheckFocusedPane();
}

void TQMainWindowController::firstResponderChanged()
{
    TQPaneWidget *pane = focusedPane();
    // With the focus outside the panes, m_lastFocusedPane keeps its value and so still names the
    // pane in use.
    if (pane)
        m_lastFocusedPane = pane;
    followCommandPane();
    refreshStatusBar();
    refreshToolBar();
}

void TQMainWindowController::setBadgeText(const QString &text)
{
    // The badge is kept apart from the base title, so that initialize can change the title without
    // losing the count.
    m_badge = text;
    updateTitle();
}

void TQMainWindowController::updateTitle()
{
    // A badge of "3" gives "(3) " before the base title; an empty one gives the base title alone.
    setWindowTitle(m_badge.isEmpty() ? m_baseTitle : QStringLiteral("(%1) %2").arg(m_badge, m_baseTitle));
}

void TQMainWindowController::aboutVelmora()
{
    TQAboutVelmoraWindowController about(this);
    about.exec();
}

void TQMainWindowController::finishAndTerminate()
{
    if (m_quitting)
        return;
    // Set before the run is asked to end: from here quitSoftware and both eject methods return at
    // once, and closeEvent lets the window close.
    m_quitting = true;
    // The lifecycle ends the core after the event loop, outside every
    // event (runtime/lifecycle.h); without one the core ends here.
    if (m_terminate)
        m_terminate();
    else if (m_appCore)
        m_appCore->finish();
}

void TQMainWindowController::quitSoftware()
{
    if (m_quitting)
        return;
    // Documents edited since they were fetched from members are saved
    // back or given up first; the user may also stay.
    QPointer<TQMainWindowController> self(this);
    TQOpenedDocuments::instance()->beforeQuit(this, [self] {
        if (!self)
            return;
        // Marked only once the documents are settled, so a user who decides to stay leaves the
        // flag untouched.
        global()->setTerminating(true);
        self->finishAndTerminate();
    });
}

void TQMainWindowController::rejectDeviceAndQuitSoftware()
{
    if (m_ejecting || m_quitting)
        return;
    QPointer<TQMainWindowController> self(this);
    TQOpenedDocuments::instance()->beforeQuit(this, [self] {
        if (self)
            self->ejectAndQuit();
    });
}

void TQMainWindowController::ejectAndQuit()
{
    // Checked again because a quit or another eject may have begun while the user was deciding
    // about the documents.
    if (m_ejecting || m_quitting)
        return;
    // velmorad may take minutes to unmount a busy disk: the window goes on
    // meanwhile, with this entry off until the answer.
    m_ejecting = true;
    validateAll();
    TQDeviceCommands::ejectDevice(this, [this](bool mayEnd) {
        // Cleared whatever the answer: if the run may not end, the window goes on and the entry
        // can be used again.
        m_ejecting = false;
        validateAll();
        if (mayEnd)
            finishAndTerminate();
    });
}

void TQMainWindowController::accountSetting()
{
    if (!isServer()) {
        // The client software has only a name to set; 0 fills the colour argument, and no colour
        // is read back.
        TQAccountSettingWindowController dialog(TQAccountSettingWindowController::Client, TQUserSetting::userName(), 0, this);
        if (dialog.runModal() == TQWindowAnswer::Ok)
            TQUserSetting::setUserName(dialog.userName());
        return;
    }
    TQAccountSettingWindowController dialog(TQAccountSettingWindowController::Server, TQUserSetting::userName(),
                                            TQUserSetting::colorIndex(), this);
    if (dialog.runModal() != TQWindowAnswer::Ok)
        return;
    TQUserSetting::setUserName(dialog.userName());
    TQUserSetting::setColorIndex(dialog.selectColor());
    // The first pane shows the new name and colour at once; before initialize there may be no pane
    // to update.
    if (!panes().isEmpty()) {
        panes().first()->setAccountName(dialog.userName());
        panes().first()->setColorIndex(dialog.selectColor());
    }
}

void TQMainWindowController::memberList()
{
    TQMemberListWindowController dialog(isServer(), this);
    // Only Ok hands the chosen members to onMemberUpdate; any other answer leaves the panes alone.
    if (dialog.runModal() == TQWindowAnswer::Ok)
        onMemberUpdate(dialog.selectedMemberList());
}

void TQMainWindowController::createNewBox()
{
    TQNewBoxCreationWindowController dialog(this);
    if (dialog.runModal() != TQWindowAnswer::Ok)
        return;
    // The disk is written off this thread; the own pane's box bar follows
    // the catalogue's notice.
    TQDeviceCommands::createBox(this, dialog.boxName(), dialog.publish(), {});
}

void TQMainWindowController::selectPublishBox()
{
    TQPublishBoxSelectionWindowController dialog(this);
    // The answer is not looked at, as nothing here depends on it.
    dialog.runModal();
}

void TQMainWindowController::channelSetting()
{
    // The dialog opens on the stored channel, and only Ok writes one back.
    TQChannelSettingWindowController dialog(TQUserSetting::channel(), this);
    if (dialog.runModal() == TQWindowAnswer::Ok)
        TQUserSetting::setChannel(dialog.channelNumber());
}

void TQMainWindowController::closeEvent(QCloseEvent *event)
{
    // Closing the main window quits the application; the window stays
    // until the quit goes on (the user may keep it over unsaved documents).
    if (m_quitting) {
        // The quit is already under way, so the close goes through without asking about the
        // documents a second time.
        event->accept();
        return;
    }
    event->ignore();
    quitSoftware();
}
