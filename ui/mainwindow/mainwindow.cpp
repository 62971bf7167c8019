#include "ui/mainwindow/mainwindow.h"
#include "ui/about/helppages.h"
#include "ui/search/searcheverywhere.h"

#include "boxes/boxmanager.h"
#include "boxes/diskformat.h"
#include "core/alert.h"
#include "core/config.h"
#include "core/connectionstate.h"
#include "core/deviceinfo.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/memberinfo.h"
#include "core/serverproxy.h"
#include "core/usersetting.h"
#include "device/wifi/commonfunctions.h"
#include "network/connectbutton.h"
#include "network/maintoolcontroller.h"
#include "runtime/app.h"
#include "ui/about/aboutwindow.h"
#include "ui/boxes/boxdialogs.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/openeddocuments.h"
#include "ui/controls/hoverbutton.h"
#include "ui/controls/images.h"
#include "ui/controls/plaintext.h"
#include "ui/controls/tasks.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/mainwindow/tablogic.h"
#include "ui/mainwindow/taborderdialog.h"
#include "ui/mainwindow/tabstrip.h"
#include "ui/mainwindow/toolbarstate.h"
#include "ui/messages/deliverywindow.h"
#include "ui/messages/toolwindows.h"
#include "ui/network/channelsettingwindow.h"
#include "ui/settings/accountsettingwindows.h"
#include "ui/settings/memberlistwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTextEdit>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
TQGlobalData *global()
{
    return TQGlobalData::sharedManager();
}

bool isServer()
{
    return global()->softType() == TQSoftType::Server;
}

bool isTextEditor(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w);
}
} // namespace

TQMenuItemController::TQMenuItemController(TQMenuController kind, TQMainWindowController *main)
    : QObject(main), m_main(main), m_kind(kind)
{
}

bool TQMenuItemController::validateUserInterfaceItem(TQAction action) const
{
    return TQMenuValidation::validate(action, m_main->uiState());
}

void TQMenuItemController::perform(TQAction a)
{
    if (!validateUserInterfaceItem(a))
        return;
    QWidget *focus = QApplication::focusWidget();
    switch (a) {
    case TQAction::AboutVelmora:
        m_main->aboutVelmora();
        break;
    case TQAction::QuitSoftware:
        m_main->quitSoftware();
        break;
    case TQAction::RejectDeviceAndQuitSoftware:
        m_main->rejectDeviceAndQuitSoftware();
        break;
    case TQAction::AccountSetting:
        m_main->accountSetting();
        break;
    case TQAction::MemberList:
        m_main->memberList();
        break;
    case TQAction::ChangeTabCount1:
        m_main->changeTabCount(1);
        break;
    case TQAction::ChangeTabCount2:
        m_main->changeTabCount(2);
        break;
    case TQAction::ChangeTabCount3:
        m_main->changeTabCount(3);
        break;
    case TQAction::SwitchTabCount:
        m_main->changeTabCount(TQPaneLayout::switchTabCount(m_main->layoutCount(), int(m_main->panes().size())));
        break;
    case TQAction::DisplayStatusBar:
        m_main->statusBar()->setVisible(m_main->action(a)->isChecked());
        break;
    case TQAction::ChangeTabOrder:
        m_main->changeTabOrder();
        break;
    case TQAction::ChangeViewToIcon:
    case TQAction::ChangeViewToList:
    case TQAction::OrderByName:
    case TQAction::OrderByDate:
    case TQAction::OrderBySize:
    case TQAction::OrderByKind:
    case TQAction::OrderByAsc:
    case TQAction::OrderByDesc:
    case TQAction::RefreshAllTab:
    case TQAction::RefreshSelectedTab:
    case TQAction::MoveToNext:
    case TQAction::MoveToPrev:
    case TQAction::MoveToParent:
        m_main->viewCommand(a);
        break;
    case TQAction::Cut:
    case TQAction::Copy:
    case TQAction::Paste:
    case TQAction::SelectAll:
        // While a text field is edited its own command runs; else the
        // focused pane's file command.
        if (!qobject_cast<QLineEdit *>(focus) && m_main->paneCommand(a))
            break;
        if (auto *line = qobject_cast<QLineEdit *>(focus)) {
            if (a == TQAction::Cut)
                line->cut();
            else if (a == TQAction::Copy)
                line->copy();
            else if (a == TQAction::Paste)
                line->paste();
            else
                line->selectAll();
        }
        break;
    case TQAction::NetworkSetting:
        if (m_main->appCore() && m_main->appCore()->toolController())
            m_main->appCore()->toolController()->networkSetting();
        break;
    case TQAction::MessageOn:
        m_main->toolWindows()->messageOn();
        break;
    case TQAction::MessageOff:
        m_main->toolWindows()->messageOff();
        break;
    case TQAction::DataMulticast:
        m_main->toolWindows()->dataMulticast();
        break;
    case TQAction::AboutNetwork:
        m_main->toolWindows()->aboutNetwork();
        break;
    case TQAction::ChannelSetting:
        m_main->channelSetting();
        break;
    case TQAction::ConfirmFreeSpace:
        TQDiskFormat::confirmFreeSpace();
        break;
    case TQAction::FormatDisk:
        TQDiskFormat::formatDisk();
        break;
    case TQAction::CreateNewBox:
        m_main->createNewBox();
        break;
    case TQAction::SelectPublishBox:
        m_main->selectPublishBox();
        break;
    case TQAction::NaviToFirst:
    case TQAction::NaviToPrev:
    case TQAction::NaviToNext:
    case TQAction::NaviToLast:
        m_main->naviToTab(a);
        break;
    default:
        if (m_main->paneCommand(a))
            break;
        TQLog::debug(QStringLiteral("%1 has no window in this version").arg(TQMenuValidation::selector(a)));
        break;
    }
    m_main->validateAll();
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
    m_searchEverywhere = new TQSearchEverywhere(this);
    m_baseTitle = tr("ヴェルモラ");
    updateTitle();
    resize(960, 640);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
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
        if (isVisible() && !isMinimized())
            recheckFocusedPane();
    });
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
    for (const auto &p : std::as_const(m_panes))
        global()->removeExplorerPane(p.data());
    qDeleteAll(panes());
    m_panes.clear();
    if (global()->mainWindow() == this)
        global()->setMainWindow(nullptr);
}

TQMenuItemController *TQMainWindowController::controller(TQMenuController kind) const
{
    return m_controllers.value(int(kind));
}

QAction *TQMainWindowController::addAction(QMenu *menu, TQAction a, const QString &text, const QKeySequence &shortcut)
{
    auto *action = new QAction(text, this);
    action->setObjectName(TQMenuValidation::selector(a));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, a] {
        controller(TQMenuValidation::controllerOf(a))->perform(a);
    });
    m_actions.insert(a, action);
    if (menu)
        menu->addAction(action);
    QMainWindow::addAction(action); // shortcuts work with the menu bar hidden too
    return action;
}

void TQMainWindowController::makeActions()
{
}

void TQMainWindowController::makeMenus()
{
    using A = TQAction;
    QMenu *file = menuBar()->addMenu(tr("ファイル"));
    addAction(file, A::CreateNewFolder, tr("新規フォルダ"), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    addAction(file, A::CreateNewAlias, tr("エイリアスを作成"), QKeySequence(QStringLiteral("Ctrl+L")));
    addAction(file, A::CreateNewBox, tr("新規ボックス"), QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    file->addSeparator();
    addAction(file, A::Open, tr("開く"), QKeySequence(QStringLiteral("Ctrl+O")));
    addAction(file, A::OpenByApplication, tr("このアプリケーションで開く..."));
    file->addSeparator();
    // Delete and Shift+Delete both ask to delete (never Cut, which some
    // desktops bind to Shift+Delete as well).
    addAction(file, A::MoveToTrush, tr("削除"), QKeySequence(Qt::Key_Delete))
        ->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    addAction(file, A::Rename, tr("名前を変更"), QKeySequence(QStringLiteral("F2")));
    addAction(file, A::GetInfo, tr("情報を見る"), QKeySequence(QStringLiteral("Alt+Return")));
    file->addSeparator();
    addAction(file, A::RejectDeviceAndQuitSoftware, tr("ヴェルモラを取り出して終了"), QKeySequence(QStringLiteral("Ctrl+E")));
    addAction(file, A::QuitSoftware, tr("終了"), QKeySequence(QKeySequence::Quit));
    // The client software has no device to remove: the entry is not shown.
    connect(file, &QMenu::aboutToShow, this, [this] {
        m_actions[TQAction::RejectDeviceAndQuitSoftware]->setVisible(isServer());
    });

    QMenu *edit = menuBar()->addMenu(tr("編集"));
    addAction(edit, A::Cut, tr("切り取り"), QKeySequence(QStringLiteral("Ctrl+X")));
    addAction(edit, A::Copy, tr("コピー"), QKeySequence(QKeySequence::Copy));
    addAction(edit, A::Paste, tr("貼り付け"), QKeySequence(QKeySequence::Paste));
    addAction(edit, A::PasteAlias, tr("エイリアスとして貼り付け"), QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    edit->addSeparator();
    addAction(edit, A::SelectAll, tr("すべてを選択"), QKeySequence(QKeySequence::SelectAll));
    addAction(edit, A::SwitchSelection, tr("選択を反転"), QKeySequence(QStringLiteral("Ctrl+I")));

    QMenu *view = menuBar()->addMenu(tr("表示"));
    connect(view, &QMenu::aboutToShow, this, &TQMainWindowController::markViewMenu);
    addAction(view, A::ChangeViewToIcon, tr("アイコン"), QKeySequence(QStringLiteral("Ctrl+1")))->setCheckable(true);
    addAction(view, A::ChangeViewToList, tr("リスト"), QKeySequence(QStringLiteral("Ctrl+2")))->setCheckable(true);
    QMenu *order = view->addMenu(tr("並び順"));
    connect(order, &QMenu::aboutToShow, this, &TQMainWindowController::markViewMenu);
    for (auto [a, text] : {std::pair{A::OrderByName, tr("名前")}, std::pair{A::OrderByDate, tr("変更日")},
                           std::pair{A::OrderBySize, tr("サイズ")}, std::pair{A::OrderByKind, tr("種類")}})
        addAction(order, a, text)->setCheckable(true);
    order->addSeparator();
    addAction(order, A::OrderByAsc, tr("昇順"))->setCheckable(true);
    addAction(order, A::OrderByDesc, tr("降順"))->setCheckable(true);
    order->addSeparator();
    // Every pane at once, and remembered for the next start.
    m_foldersFirst = order->addAction(tr("フォルダを先に表示"));
    m_foldersFirst->setObjectName(QStringLiteral("foldersFirst"));
    m_foldersFirst->setCheckable(true);
    m_foldersFirst->setChecked(TQUserSetting::foldersFirst());
    connect(m_foldersFirst, &QAction::toggled, this, [](bool first) {
        TQUserSetting::setFoldersFirst(first);
        for (TQExplorerViewController *e : TQExplorerViewController::all())
            e->setFoldersFirst(first);
    });
    view->addSeparator();
    addAction(view, A::MoveToPrev, tr("戻る"), QKeySequence(QStringLiteral("Alt+Left")))
        ->setShortcuts({QKeySequence(QStringLiteral("Alt+Left")), QKeySequence(Qt::Key_Back)});
    addAction(view, A::MoveToNext, tr("進む"), QKeySequence(QStringLiteral("Alt+Right")))
        ->setShortcuts({QKeySequence(QStringLiteral("Alt+Right")), QKeySequence(Qt::Key_Forward)});
    addAction(view, A::MoveToParent, tr("上の階層へ"), QKeySequence(QStringLiteral("Alt+Up")));
    view->addSeparator();
    addAction(view, A::RefreshSelectedTab, tr("再読み込み"), QKeySequence(QStringLiteral("F5")));
    addAction(view, A::RefreshAllTab, tr("すべてのタブを再読み込み"), QKeySequence(QStringLiteral("Ctrl+F5")));
    view->addSeparator();
    QMenu *tabs = view->addMenu(tr("タブの表示数"));
    for (auto [a, text] : {std::pair{A::ChangeTabCount1, tr("1画面")}, std::pair{A::ChangeTabCount2, tr("2画面")},
                           std::pair{A::ChangeTabCount3, tr("3画面")}})
        addAction(tabs, a, text)->setCheckable(true);
    m_actions[A::ChangeTabCount1]->setChecked(true);
    addAction(view, A::ChangeTabOrder, tr("タブの並び替え..."));
    addAction(nullptr, A::SwitchTabCount, tr("タブ表示切替"));
    view->addSeparator();
    addAction(nullptr, A::NaviToFirst, tr("最初のタブ"));
    addAction(nullptr, A::NaviToPrev, tr("前のタブ"), QKeySequence(QStringLiteral("Ctrl+PgUp")));
    addAction(nullptr, A::NaviToNext, tr("次のタブ"), QKeySequence(QStringLiteral("Ctrl+PgDown")));
    addAction(nullptr, A::NaviToLast, tr("最後のタブ"));
    QAction *toolBar = addAction(view, A::DisplayToolBar, tr("ツールバーを表示"));
    toolBar->setCheckable(true);
    toolBar->setChecked(true);
    QAction *statusBarItem = addAction(view, A::DisplayStatusBar, tr("ステータスバーを表示"));
    statusBarItem->setCheckable(true);
    statusBarItem->setChecked(true);

    QMenu *tool = menuBar()->addMenu(tr("ツール"));
    addAction(tool, A::NetworkSetting, tr("ネットワーク設定..."));
    addAction(tool, A::SelectPublishBox, tr("公開するボックスの選択..."));
    tool->addSeparator();
    addAction(tool, A::MessageOn, tr("メッセージ オン"))->setCheckable(true);
    addAction(tool, A::MessageOff, tr("メッセージ オフ"))->setCheckable(true);
    addAction(tool, A::DataMulticast, tr("データ一斉送信..."));
    QAction *deliveries = tool->addAction(tr("配信状況..."), this, [] { TQDeliveryWindow::showShared(); });
    deliveries->setObjectName(QStringLiteral("showDeliveries"));
    tool->addSeparator();
    addAction(tool, A::ConfirmFreeSpace, tr("空き容量の確認..."));
    addAction(tool, A::FormatDisk, tr("フォーマット..."));
    connect(tool, &QMenu::aboutToShow, this, [this] {
        m_actions[TQAction::ConfirmFreeSpace]->setVisible(isServer());
        m_actions[TQAction::FormatDisk]->setVisible(isServer());
        markToolMenu();
    });

    QMenu *setting = menuBar()->addMenu(tr("設定"));
    addAction(setting, A::AccountSetting, tr("アカウント設定..."));
    addAction(setting, A::MemberList, tr("メンバーリスト..."));
    addAction(setting, A::ChannelSetting, tr("チャンネル設定..."));

    QMenu *help = menuBar()->addMenu(tr("ヘルプ"));
    QAction *helpPages = help->addAction(tr("ヴェルモラ ヘルプ"));
    helpPages->setObjectName(QStringLiteral("helpPages"));
    connect(helpPages, &QAction::triggered, this, [] { TQHelpPages::open(); });
    addAction(help, A::AboutNetwork, tr("ネットワークについて"));
    help->addSeparator();
    addAction(help, A::AboutVelmora, tr("ヴェルモラについて"));

    for (QMenu *menu : menuBar()->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, &TQMainWindowController::validateAll);
}

void TQMainWindowController::makeToolBar()
{
    m_toolBar = addToolBar(tr("ツールバー"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(m_actions[TQAction::DisplayToolBar], &QAction::toggled, m_toolBar, &QToolBar::setVisible);
    const struct
    {
        const char *name;
        const char *image;
        QString text;
        TQAction action;
        bool hasAction;
    } buttons[] = {
        {"memberListButton", "tb_member", tr("メンバー"), TQAction::MemberList, true},
        {"dataMultiSendButton", "tb_multisend", tr("一斉送信"), TQAction::DataMulticast, true},
        {"chatMessageButton", "tb_message", tr("メッセージ"), TQAction::MessageOn, true},
        {"changeTabViewButton", "tb_tabview", tr("タブ表示"), TQAction::SwitchTabCount, true},
        {"publishBoxSelectButton", "tb_publishbox", tr("公開ボックス"), TQAction::SelectPublishBox, true},
        {"refreshAllButton", "tb_refresh", tr("すべて更新"), TQAction::RefreshAllTab, true},
    };
    for (const auto &b : buttons) {
        auto *button = new QToolButton;
        button->setObjectName(QLatin1String(b.name));
        button->setIcon(TQImages::icon(QLatin1String(b.image)));
        button->setText(b.text);
        button->setToolTip(b.text);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumWidth(72);
        if (b.hasAction) {
            const TQAction a = b.action;
            connect(button, &QToolButton::clicked, this, [this, a] {
                controller(TQMenuValidation::controllerOf(a))->perform(a);
            });
        }
        m_toolButtons.insert(QLatin1String(b.name), button);
        m_toolBar->addWidget(button);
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

void TQMainWindowController::makeCentral()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_mainView = new QWidget;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    m_mainView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_mainView, 1);

    m_naviRow = new QWidget;
    auto *row = new QHBoxLayout(m_naviRow);
    row->setContentsMargins(20, 0, 20, 4);
    const char *images[4] = {"navi_top", "navi_prev", "navi_next", "navi_last"};
    const TQAction actions[4] = {TQAction::NaviToFirst, TQAction::NaviToPrev, TQAction::NaviToNext, TQAction::NaviToLast};
    const char *names[4] = {"locationTopButton", "locationPrevButton", "locationNextButton", "locationLastButton"};
    row->addStretch();
    for (int i = 0; i < 4; ++i) {
        if (i == 2) {
            m_naviImage = new QLabel;
            m_naviImage->setObjectName(QStringLiteral("locationImage"));
            m_naviImage->setFixedSize(180, 16);
            row->addWidget(m_naviImage);
        }
        m_navi[i] = new QToolButton;
        m_navi[i]->setObjectName(QLatin1String(names[i]));
        m_navi[i]->setIcon(TQImages::icon(QLatin1String(images[i])));
        m_navi[i]->setAutoRaise(true);
        m_navi[i]->setEnabled(false);
        const TQAction a = actions[i];
        connect(m_navi[i], &QToolButton::clicked, this, [this, a] {
            const int n = int(panes().size());
            const TQPaneLayout l = TQPaneLayout::apply(m_layout, n, global()->focusedExplorerIndex());
            int target = 0;
            if (a == TQAction::NaviToPrev)
                target = TQPaneLayout::naviToPrev(l.first);
            else if (a == TQAction::NaviToNext)
                target = TQPaneLayout::naviToNext(l.first, l.count, n);
            else if (a == TQAction::NaviToLast)
                target = TQPaneLayout::naviToLast(l.count, n);
            if (target >= 0 && target < n) {
                // A hidden widget takes no focus: shown first, the layout
                // then starts at it.
                panes()[target]->show();
                panes()[target]->setFocus();
            }
            changeTabCount(m_layout);
        });
        row->addWidget(m_navi[i]);
    }
    row->addStretch();
    layout->addWidget(m_naviRow);
    setCentralWidget(central);

    m_statusLabel = new QLabel;
    m_statusLabel->setObjectName(QStringLiteral("statusBarTextField1"));
    statusBar()->addWidget(m_statusLabel, 1);
    m_iconSizeSlider = new QSlider(Qt::Horizontal);
    m_iconSizeSlider->setObjectName(QStringLiteral("iconSizeSlider"));
    m_iconSizeSlider->setRange(16, 64);
    m_iconSizeSlider->setValue(m_iconSize);
    m_iconSizeSlider->setFixedWidth(120);
    m_iconSizeSlider->setToolTip(tr("アイコンのサイズ"));
    connect(m_iconSizeSlider, &QSlider::valueChanged, this, &TQMainWindowController::iconSizeSliderChanged);
    statusBar()->addPermanentWidget(m_iconSizeSlider);
}

QToolButton *TQMainWindowController::toolButton(const QString &name) const
{
    return m_toolButtons.value(name);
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
    for (const auto &p : m_panes)
        delete p;
    m_panes.clear();
    TQPaneWidget *first = isServer()
                              ? addPane(TQPaneWidget::Own, TQUserSetting::userName(), QString(), TQUserSetting::colorIndex())
                              : addPane(TQPaneWidget::Placeholder, QString(), QString(), 7);
    changeTabCount(1);
    first->setFocus();
    m_connectStatusButton->setNormalImageName(QStringLiteral("offline_normal"));
    m_connectStatusButton->setHoverImageName(QStringLiteral("offline_mouse_over"));
    refreshToolBar();
}

TQPaneWidget *TQMainWindowController::addPane(int kind, const QString &name, const QString &ip, int color)
{
    auto *pane = new TQPaneWidget(TQPaneWidget::Kind(kind), name, ip, color, m_mainView);
    pane->hide();
    connect(pane, &TQPaneWidget::showPaneRequested, this, &TQMainWindowController::naviToController);
    connect(pane, &TQPaneWidget::closePaneRequested, this, &TQMainWindowController::closeTab);
    connect(pane, &TQPaneWidget::tabDropped, this, &TQMainWindowController::dropTab);
    connect(pane, &TQPaneWidget::tabChanged, this, &TQMainWindowController::refreshTabViews, Qt::QueuedConnection);
    connect(pane, &TQPaneWidget::tabMenuRequested, this, [this](TQPaneWidget *target, const QPoint &at) {
        target->setFocus();
        QMenu *menu = makeTabMenu(target);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    // The explorer's own menus ask the window for what is the window's.
    if (TQExplorerViewController *e = pane->explorer()) {
        // What the pane shows changed: its listing, selection, expanded
        // rows or the free space of its disk.
        connect(e, &TQExplorerViewController::statusChanged, this, &TQMainWindowController::refreshStatusBar);
        connect(e, &TQExplorerViewController::fileCommandChanged, this, &TQMainWindowController::validateAll);
        connect(e, &TQExplorerViewController::newBoxRequested, this, &TQMainWindowController::createNewBox,
                Qt::QueuedConnection);
        connect(e, &TQExplorerViewController::tabOrderRequested, this, &TQMainWindowController::changeTabOrder,
                Qt::QueuedConnection);
    }
    m_panes.append(pane);
    global()->addExplorerPane(pane);
    return pane;
}

QList<TQPaneWidget *> TQMainWindowController::panes() const
{
    QList<TQPaneWidget *> list;
    for (const auto &p : m_panes)
        if (p)
            list.append(p);
    return list;
}

TQPaneWidget *TQMainWindowController::focusedPane() const
{
    for (TQPaneWidget *p : panes())
        if (p->focused())
            return p;
    return nullptr;
}

void TQMainWindowController::changeTabCount(int layout)
{
    refreshToolBar();
    m_layout = layout;
    m_actions[TQAction::ChangeTabCount1]->setChecked(layout == 1);
    m_actions[TQAction::ChangeTabCount2]->setChecked(layout == 2);
    m_actions[TQAction::ChangeTabCount3]->setChecked(layout == 3);
    placePanes();
}

void TQMainWindowController::placePanes()
{
    const QList<TQPaneWidget *> list = panes();
    const int n = int(list.size());
    if (n == 0)
        return;
    int f = 0;
    for (int i = 0; i < n; ++i)
        if (list[i]->focused())
            f = i;
    const TQPaneLayout l = TQPaneLayout::apply(m_layout, n, f);
    const QList<QRect> rects = TQPaneLayout::geometry(l.count, m_mainView->width(), m_mainView->height());
    for (int i = 0; i < n; ++i) {
        const int slot = i - l.first;
        // The one-pane layout pages through the panes by their tabs; side
        // by side every pane shows its own tab alone.
        list[i]->setDisplayOtherTab(l.count == 1);
        list[i]->setActive(slot >= 0 && slot < l.count);
        if (slot >= 0 && slot < l.count) {
            list[i]->setGeometry(rects[slot]);
            list[i]->show();
        } else {
            list[i]->hide();
        }
    }
    refreshTabViews();
    m_navi[0]->setEnabled(l.canFirst);
    m_navi[1]->setEnabled(l.canPrev);
    m_navi[2]->setEnabled(l.canNext);
    m_navi[3]->setEnabled(l.canLast);
    // The dots: every pane one dot, the shown block drawn as one image.
    const int width = m_naviImage->width();
    QPixmap dots(QSize(width, 16) * devicePixelRatioF());
    dots.setDevicePixelRatio(devicePixelRatioF());
    dots.fill(Qt::transparent);
    QPainter painter(&dots);
    int x = (width - 14 * n) / 2;
    for (int i = 0; i < n;) {
        if (i == l.first) {
            const QString block = QStringLiteral("navi_dot%1C").arg(l.count);
            painter.drawPixmap(x, 0, TQImages::pixmap(block, QSize(14 * l.count, 16), devicePixelRatioF()));
            x += 14 * l.count;
            i += l.count;
        } else {
            painter.drawPixmap(x, 0, TQImages::pixmap(QStringLiteral("navi_dot"), QSize(14, 16), devicePixelRatioF()));
            x += 14;
            ++i;
        }
    }
    painter.end();
    m_naviImage->setPixmap(dots);
    m_naviRow->setVisible(n > 1);
}

void TQMainWindowController::onMemberUpdate(const QList<std::shared_ptr<TQMemberInfo>> &members)
{
    if (!isServer()) {
        if (members.isEmpty())
            return;
        const auto &m = members.first();
        TQPaneWidget *pane = addPane(TQPaneWidget::Member, m->memberName(), m->memberIp(), m->tabColor());
        while (panes().size() > 1)
            closeTab(panes().first());
        pane->setFocus();
        changeTabCount(1);
        return;
    }
    while (panes().size() > 1)
        closeTab(panes().at(1));
    for (const auto &m : members)
        addPane(TQPaneWidget::Member, m->memberName(), m->memberIp(), m->tabColor());
    panes().first()->setFocus();
    const int n = int(panes().size());
    changeTabCount(n <= 1 ? 1 : n == 2 ? 2 : 3);
}

void TQMainWindowController::closeTab(TQPaneWidget *pane)
{
    if (!pane || !m_panes.contains(pane))
        return;
    pane->setFocus();
    m_panes.removeAll(pane);
    global()->removeExplorerPane(pane);
    pane->hide();
    pane->deleteLater();
    const int m = int(panes().size());
    if (m == 0 && !isServer()) {
        addPane(TQPaneWidget::Placeholder, QString(), QString(), 7)->setFocus();
        changeTabCount(1);
        return;
    }
    if (m > 0 && !focusedPane())
        panes().first()->setFocus();
    changeTabCount(TQTabLogic::layoutAfterClose(isServer(), m));
}

void TQMainWindowController::naviToTab(TQAction a)
{
    const QList<TQPaneWidget *> list = panes();
    const int n = int(list.size());
    if (n == 0)
        return;
    const int at = qBound(0, global()->focusedExplorerIndex(), n - 1);
    int target = at;
    switch (a) {
    case TQAction::NaviToFirst:
        target = 0;
        break;
    case TQAction::NaviToPrev:
        target = qMax(0, at - 1);
        break;
    case TQAction::NaviToNext:
        target = qMin(n - 1, at + 1);
        break;
    default:
        target = n - 1;
        break;
    }
    naviToController(list[target]);
}

void TQMainWindowController::naviToController(TQPaneWidget *pane)
{
    if (!pane || !m_panes.contains(pane))
        return;
    pane->show();
    pane->setFocus();
    changeTabCount(m_layout);
}

void TQMainWindowController::refreshTabViews()
{
    const QList<TQPaneWidget *> list = panes();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        QList<TQPaneWidget *> strip;
        for (int at : TQTabLogic::stripTabs(i, n, list[i]->width(), list[i]->displayOtherTab()))
            strip << list[at];
        list[i]->setStripPanes(strip);
    }
}

void TQMainWindowController::dropTab(TQPaneWidget *stripPane, int q, int p)
{
    const QList<TQPaneWidget *> list = panes();
    if (!stripPane || !stripPane->displayOtherTab())
        return;
    const QList<TQPaneWidget *> stripPanes = stripPane->stripPanes();
    QList<int> strip;
    for (TQPaneWidget *s : stripPanes) {
        const int at = int(list.indexOf(s));
        if (at < 0)
            return; // a pane closed meanwhile: the strip is redrawn anyway
        strip << at;
    }
    const bool firstIsRemote = !stripPanes.isEmpty() && stripPanes.first()->isRemote();
    const QList<int> order = TQTabLogic::reorder(int(list.size()), strip, q, p, firstIsRemote);
    QList<TQPaneWidget *> reordered;
    for (int at : order)
        reordered << list[at];
    setPaneOrder(reordered);
}

void TQMainWindowController::setPaneOrder(const QList<TQPaneWidget *> &order)
{
    QList<TQPaneWidget *> current = panes();
    QList<TQPaneWidget *> sorted = order;
    std::sort(current.begin(), current.end());
    std::sort(sorted.begin(), sorted.end());
    if (current != sorted)
        return; // not the same panes
    m_panes.clear();
    QList<TQExplorerPane *> array;
    for (TQPaneWidget *p : order) {
        m_panes << p;
        array << p;
    }
    global()->setExplorerViewArray(array);
    changeTabCount(m_layout);
}

void TQMainWindowController::changeTabOrder()
{
    const QList<TQPaneWidget *> list = panes();
    QStringList names;
    for (TQPaneWidget *p : list)
        names << p->headerText();
    TQTabOrderChangeWindowController dialog(names, this);
    if (dialog.runModal() != TQWindowAnswer::Ok)
        return;
    if (panes() != list)
        return; // the panes changed while the dialog was open
    QList<TQPaneWidget *> order;
    for (int at : dialog.order())
        order << list.value(at);
    setPaneOrder(order);
}

QMenu *TQMainWindowController::makeTabMenu(TQPaneWidget *pane)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tabMenu"));
    const TQTabLogic::Menu shown =
        TQTabLogic::menu(pane->isDisabled(), !pane->isRemote(), pane->closable());
    QPointer<TQPaneWidget> target(pane);
    QAction *refresh = menu->addAction(tr("再読み込み"), this, [target] {
        if (target)
            target->invokeContent("refresh");
    });
    refresh->setObjectName(QStringLiteral("tabMenuRefresh"));
    refresh->setVisible(shown.refresh);
    QAction *members = menu->addAction(tr("メンバーリスト..."), this, [this] {
        controller(TQMenuController::Setting)->perform(TQAction::MemberList);
    });
    members->setObjectName(QStringLiteral("tabMenuMemberList"));
    members->setVisible(shown.memberList);
    members->setEnabled(TQMenuValidation::validate(TQAction::MemberList, uiState()));
    QAction *close = menu->addAction(tr("閉じる"), this, [this, target] { closeTab(target); });
    close->setObjectName(QStringLiteral("tabMenuClose"));
    close->setVisible(shown.close);
    return menu;
}

void TQMainWindowController::markViewMenu()
{
    TQPaneWidget *pane = focusedPane();
    const TQViewMarks m = pane ? TQViewMarks::of(true, pane->sortKey(), pane->sortAscending(), pane->isListViewMode())
                               : TQViewMarks::of(false, 0, true, true);
    m_actions[TQAction::ChangeViewToIcon]->setChecked(m.icon);
    m_actions[TQAction::ChangeViewToList]->setChecked(m.list);
    m_actions[TQAction::OrderByName]->setChecked(m.byName);
    m_actions[TQAction::OrderByDate]->setChecked(m.byDate);
    m_actions[TQAction::OrderBySize]->setChecked(m.bySize);
    m_actions[TQAction::OrderByKind]->setChecked(m.byKind);
    m_actions[TQAction::OrderByAsc]->setChecked(m.ascending);
    m_actions[TQAction::OrderByDesc]->setChecked(m.descending);
}

void TQMainWindowController::viewCommand(TQAction a)
{
    if (a == TQAction::RefreshAllTab) {
        for (TQPaneWidget *p : panes())
            p->invokeContent("refresh");
        return;
    }
    TQPaneWidget *pane = focusedPane();
    if (!pane)
        return;
    switch (a) {
    case TQAction::ChangeViewToIcon:
        pane->invokeContent("changeViewToIcon");
        break;
    case TQAction::ChangeViewToList:
        pane->invokeContent("changeViewToList");
        break;
    case TQAction::OrderByName:
    case TQAction::OrderByDate:
    case TQAction::OrderBySize:
    case TQAction::OrderByKind:
        pane->invokeContent("sortBy", int(a) - int(TQAction::OrderByName), pane->sortAscending());
        break;
    case TQAction::OrderByAsc:
    case TQAction::OrderByDesc:
        pane->invokeContent("sortBy", pane->sortKey(), a == TQAction::OrderByAsc);
        break;
    case TQAction::RefreshSelectedTab:
        pane->invokeContent("refresh");
        break;
    case TQAction::MoveToNext:
        pane->invokeContent("moveNext");
        break;
    case TQAction::MoveToPrev:
        pane->invokeContent("moveBack");
        break;
    case TQAction::MoveToParent:
        pane->invokeContent("moveParent");
        break;
    default:
        break;
    }
}

void TQMainWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placePanes();
}

void TQMainWindowController::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        refreshToolBar();
    }
    placePanes();
}

void TQMainWindowController::refreshToolBar()
{
    TQGlobalData *g = global();
    const int n = int(panes().size());
    const TQConnectionMode mode = TQCommonFunctions::getConnectionMode();
    const TQToolBarState s = TQToolBarState::compute(g->connecting(), mode, n, g->softType(), g->softMode());
    m_toolButtons[QStringLiteral("memberListButton")]->setEnabled(s.memberList);
    m_toolButtons[QStringLiteral("dataMultiSendButton")]->setEnabled(s.dataMultiSend);
    m_toolButtons[QStringLiteral("chatMessageButton")]->setEnabled(s.chatMessage);
    m_toolButtons[QStringLiteral("changeTabViewButton")]->setEnabled(s.changeTabView);
    m_toolButtons[QStringLiteral("publishBoxSelectButton")]->setEnabled(s.publishBoxSelect);
    m_toolButtons[QStringLiteral("refreshAllButton")]->setEnabled(s.refreshAll);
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

void TQMainWindowController::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        recheckFocusedPane();
}

void TQMainWindowController::recheckFocusedPane()
{
    TQPaneWidget *pane = focusedPane();
    if (!pane)
        pane = m_lastFocusedPane;
    // This computer's own disk is followed as it changes (the pane's watcher).
    if (pane && pane->isRemote() && pane->explorer() && m_panes.contains(pane))
        pane->explorer()->relist();
}

void TQMainWindowController::firstResponderChanged()
{
    if (TQPaneWidget *pane = focusedPane())
        m_lastFocusedPane = pane;
    refreshStatusBar();
    refreshToolBar();
}

void TQMainWindowController::iconSizeSliderChanged(int value)
{
    // The icon views take 4v × 2v items.
    m_iconSize = value;
    for (TQPaneWidget *p : panes())
        if (p->explorer())
            p->explorer()->setIconSize(value);
}

void TQMainWindowController::refreshStatusBar()
{
    m_statusLabel->setText(statusText());
}

QString TQMainWindowController::statusText() const
{
    TQPaneWidget *pane = focusedPane();
    if (!pane)
        return {};
    const TQExplorerViewController *e = pane->explorer();
    if (!e)
        return TQPaneLayout::statusText(0, 0, QString());
    // The disk of the pane's own member, as the pane last weighed it.
    const auto free = e->freeSpace();
    const QString freeText = free ? TQPaneLayout::formatNumber(*free) : QString();
    return TQPaneLayout::statusText(e->displayCount(), e->selectedCount(), freeText);
}

TQUiState TQMainWindowController::uiState() const
{
    TQGlobalData *g = global();
    TQUiState s;
    s.connecting = g->connecting();
    s.initialized = g->initialized();
    s.softType = g->softType();
    s.connectionMode = TQCommonFunctions::getConnectionMode();
    s.paneCount = int(panes().size());
    s.ejecting = m_ejecting;
    if (TQPaneWidget *pane = focusedPane()) {
        s.focusedPane = true;
        s.paneDisabled = pane->isDisabled();
        // A pane whose content is not an explorer acts on nothing.
        if (const TQExplorerViewController *e = pane->explorer()) {
            s.itemActedOn = bool(e->selectedFileInfo());
            s.listMode = e->isListViewMode();
            s.canBack = e->canBack();
            s.canNext = e->canNext();
            s.hasParent = e->hasParent();
            s.fileCommandRunning = e->fileCommandRunning();
            s.pasteAliasMatches = e->canPasteAlias();
        } else {
            s.listMode = pane->isListViewMode();
        }
    }
    s.textEditing = isTextEditor(QApplication::focusWidget());
    if (const QMimeData *mime = QApplication::clipboard()->mimeData())
        s.pasteboardHasFiles = mime->hasUrls() || mime->hasFormat(QStringLiteral("TQFileSystemItemPBoardType"));
    return s;
}

void TQMainWindowController::validateAll()
{
    const TQUiState s = uiState();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(TQMenuValidation::validate(it.key(), s));
}

void TQMainWindowController::setBadgeText(const QString &text)
{
    m_badge = text;
    updateTitle();
}

void TQMainWindowController::updateTitle()
{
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
    if (m_ejecting || m_quitting)
        return;
    // velmorad may take minutes to unmount a busy disk: the window goes on
    // meanwhile, with this entry off until the answer.
    m_ejecting = true;
    validateAll();
    TQTasks::run(this, [] { return TQApp::ejectDevice(); }, [this](const TQApp::EjectResult &result) {
        m_ejecting = false;
        validateAll();
        if (TQApp::ejectAnswered(result))
            finishAndTerminate();
    });
}

void TQMainWindowController::accountSetting()
{
    if (!isServer()) {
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
    if (!panes().isEmpty()) {
        panes().first()->setAccountName(dialog.userName());
        panes().first()->setColorIndex(dialog.selectColor());
    }
}

void TQMainWindowController::memberList()
{
    TQMemberListWindowController dialog(isServer(), this);
    if (dialog.runModal() == TQWindowAnswer::Ok)
        onMemberUpdate(dialog.selectedMemberList());
}

TQExplorerViewController *TQMainWindowController::focusedExplorer() const
{
    TQPaneWidget *pane = focusedPane();
    return pane ? pane->explorer() : nullptr;
}

bool TQMainWindowController::paneCommand(TQAction a)
{
    TQExplorerViewController *e = focusedExplorer();
    if (!e)
        return false;
    using A = TQAction;
    switch (a) {
    case A::Open: e->open(); break;
    case A::OpenByApplication: e->openByApplication(); break;
    case A::GetInfo: e->getInfo(); break;
    case A::CreateNewFolder: e->createFolder(); break;
    case A::CreateNewAlias: e->createAlias(); break;
    case A::Rename: e->beginRename(); break;
    case A::MoveToTrush: e->moveToTrush(); break;
    case A::Copy: e->doCopy(); break;
    case A::Paste: e->paste(); break;
    case A::PasteAlias: e->pasteAsArias(); break;
    case A::Cut: e->doCut(); break;
    case A::SelectAll: e->selectAll(); break;
    case A::SwitchSelection: e->invertSelection(); break;
    case A::MoveToPrev: e->moveBack(); break;
    case A::MoveToNext: e->moveNext(); break;
    case A::MoveToParent: e->moveParent(); break;
    case A::ChangeViewToIcon: e->changeViewToIcon(); break;
    case A::ChangeViewToList: e->changeViewToList(); break;
    case A::OrderByName: e->sortBy(0, e->sortAscending()); break;
    case A::OrderByDate: e->sortBy(1, e->sortAscending()); break;
    case A::OrderBySize: e->sortBy(2, e->sortAscending()); break;
    case A::OrderByKind: e->sortBy(3, e->sortAscending()); break;
    case A::OrderByAsc: e->sortBy(e->sortKey(), true); break;
    case A::OrderByDesc: e->sortBy(e->sortKey(), false); break;
    case A::RefreshSelectedTab: e->refresh(); break;
    case A::RefreshAllTab:
        for (TQPaneWidget *p : panes())
            if (p->explorer())
                p->explorer()->refresh();
        break;
    default:
        return false;
    }
    return true;
}

void TQMainWindowController::createNewBox()
{
    TQNewBoxCreationWindowController dialog(this);
    if (dialog.runModal() != TQWindowAnswer::Ok)
        return;
    const auto device = global()->deviceInfo();
    if (!device)
        return;
    QDir().mkpath(device->mountPath() + u'/' + dialog.boxName());
    // The own pane's box bar follows the catalogue's notice.
    TQBoxManager::sharedManager()->createBox(dialog.boxName(), dialog.publish());
}

void TQMainWindowController::selectPublishBox()
{
    TQPublishBoxSelectionWindowController dialog(this);
    dialog.runModal();
}

void TQMainWindowController::channelSetting()
{
    TQChannelSettingWindowController dialog(TQUserSetting::channel(), this);
    if (dialog.runModal() == TQWindowAnswer::Ok)
        TQUserSetting::setChannel(dialog.channelNumber());
}

void TQMainWindowController::markToolMenu()
{
    const bool on = m_toolWindows->messagesShown();
    m_actions[TQAction::MessageOn]->setChecked(on);
    m_actions[TQAction::MessageOff]->setChecked(!on);
}

void TQMainWindowController::closeEvent(QCloseEvent *event)
{
    // Closing the main window quits the application; the window stays
    // until the quit goes on (the user may keep it over unsaved documents).
    if (m_quitting) {
        event->accept();
        return;
    }
    event->ignore();
    quitSoftware();
}
