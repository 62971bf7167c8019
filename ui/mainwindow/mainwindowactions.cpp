/*
 * Builds the window's commands and menu bar and keeps their marks and enabled state in step with
 * the window. makeActions() fills one registry of actions and makeMenus() places those same
 * objects in the menus, so it has to run second, and a mark or visibility set on an action shows
 * wherever the action appears. When a menu opens, uiState() takes a snapshot of the session,
 * panes, focus and clipboard, and validateAll() hands it to the registry. A triggered action goes
 * to the controller its command belongs to, whose perform() checks it again against a fresh
 * snapshot.
 */
#include "ui/mainwindow/mainwindow.h"

#include "core/globaldata.h"
#include "core/usersetting.h"
#include "device/wifi/commonfunctions.h"
#include "ui/about/helppages.h"
#include "ui/explorer/explorerview.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/mainwindow/tablogic.h"
#include "ui/messages/deliverywindow.h"
#include "ui/messages/toolwindows.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
// A null widget gives false, because qobject_cast of null is null. uiState() relies on this when
// nothing in the application has the focus.
bool isTextEditor(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w);
}
} // namespace

// The handler connected in makeActions() calls perform() on the result directly, so a controller
// has to be registered for each kind that controllerOf() can return before an action is triggered.
TQMenuItemController *TQMainWindowController::controller(TQMenuController kind) const
{
    return m_controllers.value(int(kind));
}

QAction *TQMainWindowController::action(TQAction a) const
{
    return m_actions->action(a);
}

// The registry has to exist before the first action() call, since that reads m_actions. A command
// must be added here before a menu, a mark or a command table uses it: the callers work on the
// result of action() without testing it.
void TQMainWindowController::makeActions()
{
    using A = TQAction;
    using K = QKeySequence;
    m_actions = new TQActionRegistry(this);
    const auto add = [this](A a, const QString &text, const QList<K> &keys = {}) { return m_actions->add(a, text, keys); };
    add(A::CreateNewFolder, tr("新規フォルダ"), {K(QStringLiteral("Ctrl+Shift+N"))});
    add(A::CreateNewAlias, tr("エイリアスを作成"), {K(QStringLiteral("Ctrl+L"))});
    add(A::CreateNewBox, tr("新規ボックス"), {K(QStringLiteral("Ctrl+Shift+B"))});
    add(A::Open, tr("開く"), {K(QStringLiteral("Ctrl+O"))});
    add(A::OpenByApplication, tr("このアプリケーションで開く..."));
    // Delete and Shift+Delete both ask to delete (never Cut, which some
    // desktops bind to Shift+Delete as well).
    add(A::MoveToTrush, tr("削除"), {K(Qt::Key_Delete), K(Qt::SHIFT | Qt::Key_Delete)});
    add(A::Rename, tr("名前を変更"), {K(QStringLiteral("F2"))});
    add(A::GetInfo, tr("情報を見る"), {K(QStringLiteral("Alt+Return"))});
    add(A::RejectDeviceAndQuitSoftware, tr("ヴェルモラを取り出して終了"), {K(QStringLiteral("Ctrl+E"))});
    add(A::QuitSoftware, tr("終了"), {K(K::Quit)});

    add(A::Cut, tr("切り取り"), {K(QStringLiteral("Ctrl+X"))});
    add(A::Copy, tr("コピー"), {K(K::Copy)});
    add(A::Paste, tr("貼り付け"), {K(K::Paste)});
    add(A::PasteAlias, tr("エイリアスとして貼り付け"), {K(QStringLiteral("Ctrl+Shift+V"))});
    add(A::SelectAll, tr("すべてを選択"), {K(K::SelectAll)});
    add(A::SwitchSelection, tr("選択を反転"), {K(QStringLiteral("Ctrl+I"))});

    add(A::ChangeViewToIcon, tr("アイコン"), {K(QStringLiteral("Ctrl+1"))});
    add(A::ChangeViewToList, tr("リスト"), {K(QStringLiteral("Ctrl+2"))});
    add(A::OrderByName, tr("名前"));
    add(A::OrderByDate, tr("変更日"));
    add(A::OrderBySize, tr("サイズ"));
    add(A::OrderByKind, tr("種類"));
    add(A::OrderByAsc, tr("昇順"));
    add(A::OrderByDesc, tr("降順"));
    // Key_Back and Key_Forward are the dedicated navigation keys some keyboards have; they work
    // beside the Alt+arrow shortcuts.
    add(A::MoveToPrev, tr("戻る"), {K(QStringLiteral("Alt+Left")), K(Qt::Key_Back)});
    add(A::MoveToNext, tr("進む"), {K(QStringLiteral("Alt+Right")), K(Qt::Key_Forward)});
    add(A::MoveToParent, tr("上の階層へ"), {K(QStringLiteral("Alt+Up"))});
    add(A::RefreshSelectedTab, tr("再読み込み"), {K(QStringLiteral("F5"))});
    add(A::RefreshAllTab, tr("すべてのタブを再読み込み"), {K(QStringLiteral("Ctrl+F5"))});
    add(A::ChangeTabCount1, tr("1画面"));
    add(A::ChangeTabCount2, tr("2画面"));
    add(A::ChangeTabCount3, tr("3画面"));
    add(A::ChangeTabOrder, tr("タブの並び替え..."));
    add(A::SwitchTabCount, tr("タブ表示切替"));
    add(A::NaviToFirst, tr("最初のタブ"));
    add(A::NaviToPrev, tr("前のタブ"), {K(QStringLiteral("Ctrl+PgUp"))});
    add(A::NaviToNext, tr("次のタブ"), {K(QStringLiteral("Ctrl+PgDown"))});
    add(A::NaviToLast, tr("最後のタブ"));
    add(A::DisplayToolBar, tr("ツールバーを表示"));
    add(A::DisplayStatusBar, tr("ステータスバーを表示"));

    add(A::NetworkSetting, tr("ネットワーク設定..."));
    add(A::SelectPublishBox, tr("公開するボックスの選択..."));
    add(A::MessageOn, tr("メッセージ オン"));
    add(A::MessageOff, tr("メッセージ オフ"));
    add(A::DataMulticast, tr("データ一斉送信..."));
    add(A::ConfirmFreeSpace, tr("空き容量の確認..."));
    add(A::FormatDisk, tr("フォーマット..."));

    add(A::AccountSetting, tr("アカウント設定..."));
    add(A::MemberList, tr("メンバーリスト..."));
    add(A::ChannelSetting, tr("チャンネル設定..."));
    add(A::AboutNetwork, tr("ネットワークについて"));
    add(A::AboutVelmora, tr("ヴェルモラについて"));

    // Each group holds alternatives that rule each other out. Sort key and direction are separate
    // groups because they combine freely: sorting by date, descending, marks one action in each.
    m_actions->exclusive({A::ChangeViewToIcon, A::ChangeViewToList});
    m_actions->exclusive({A::OrderByName, A::OrderByDate, A::OrderBySize, A::OrderByKind});
    m_actions->exclusive({A::OrderByAsc, A::OrderByDesc});
    m_actions->exclusive({A::ChangeTabCount1, A::ChangeTabCount2, A::ChangeTabCount3});
    m_actions->exclusive({A::MessageOn, A::MessageOff});
    action(A::ChangeTabCount1)->setChecked(true);
    // Qt flips a checkable action before it emits triggered(), and the DisplayStatusBar command
    // reads isChecked() as the wanted visibility. Starting from true, the first click yields false
    // and hides the bar.
    for (A a : {A::DisplayToolBar, A::DisplayStatusBar}) {
        action(a)->setCheckable(true);
        action(a)->setChecked(true);
    }
    // This one connection covers the whole registry. Commands of the focused pane have further
    // connections on the same actions, made in followCommandPane(); for those, perform() leaves
    // the pane's work alone.
    connect(m_actions, &TQActionRegistry::triggered, this,
            [this](A a) { controller(TQMenuValidation::controllerOf(a))->perform(a); });
    // The shortcuts work with the menu bar hidden too.
    QMainWindow::addActions(m_actions->actions());
}

// Handlers of aboutToShow run in the order they were connected. The ones set up along the way
// adjust marks and visibility; validateAll(), connected last, runs after them.
void TQMainWindowController::makeMenus()
{
    using A = TQAction;
    // QMenu::addAction(QAction *) takes no ownership, so one action can sit in several menus and
    // outlives any of them.
    const auto place = [this](QMenu *menu, std::initializer_list<A> commands) {
        for (A a : commands)
            menu->addAction(action(a));
    };
    QMenu *file = menuBar()->addMenu(tr("ファイル"));
    place(file, {A::CreateNewFolder, A::CreateNewAlias, A::CreateNewBox});
    file->addSeparator();
    place(file, {A::Open, A::OpenByApplication});
    file->addSeparator();
    place(file, {A::MoveToTrush, A::Rename, A::GetInfo});
    file->addSeparator();
    place(file, {A::RejectDeviceAndQuitSoftware, A::QuitSoftware});
    // The client software has no device to remove: the entry is not shown.
    connect(file, &QMenu::aboutToShow, this, [this] { action(TQAction::RejectDeviceAndQuitSoftware)->setVisible(isServer()); });

    QMenu *edit = menuBar()->addMenu(tr("編集"));
    place(edit, {A::Cut, A::Copy, A::Paste, A::PasteAlias});
    edit->addSeparator();
    place(edit, {A::SelectAll, A::SwitchSelection});

    QMenu *view = menuBar()->addMenu(tr("表示"));
    connect(view, &QMenu::aboutToShow, this, &TQMainWindowController::markViewMenu);
    place(view, {A::ChangeViewToIcon, A::ChangeViewToList});
    QMenu *order = view->addMenu(tr("並び順"));
    // A submenu emits its own aboutToShow, so it needs its own connection to have its marks
    // brought up to date.
    connect(order, &QMenu::aboutToShow, this, &TQMainWindowController::markViewMenu);
    place(order, {A::OrderByName, A::OrderByDate, A::OrderBySize, A::OrderByKind});
    order->addSeparator();
    place(order, {A::OrderByAsc, A::OrderByDesc});
    order->addSeparator();
    // Every pane at once, and remembered for the next start.
    m_foldersFirst = order->addAction(tr("フォルダを先に表示"));
    m_foldersFirst->setObjectName(QStringLiteral("foldersFirst"));
    m_foldersFirst->setCheckable(true);
    // The saved value is set before toggled() is connected. The other way round, restoring it at
    // start would write the setting back and run through the explorers.
    m_foldersFirst->setChecked(TQUserSetting::foldersFirst());
    connect(m_foldersFirst, &QAction::toggled, this, [](bool first) {
        TQUserSetting::setFoldersFirst(first);
        for (TQExplorerViewController *e : TQExplorerViewController::all())
            e->setFoldersFirst(first);
    });
    view->addSeparator();
    place(view, {A::MoveToPrev, A::MoveToNext, A::MoveToParent});
    view->addSeparator();
    place(view, {A::RefreshSelectedTab, A::RefreshAllTab});
    view->addSeparator();
    place(view->addMenu(tr("タブの表示数")), {A::ChangeTabCount1, A::ChangeTabCount2, A::ChangeTabCount3});
    place(view, {A::ChangeTabOrder});
    view->addSeparator();
    place(view, {A::DisplayToolBar, A::DisplayStatusBar});

    QMenu *tool = menuBar()->addMenu(tr("ツール"));
    place(tool, {A::NetworkSetting, A::SelectPublishBox});
    tool->addSeparator();
    place(tool, {A::MessageOn, A::MessageOff, A::DataMulticast});
    QAction *deliveries = tool->addAction(tr("配信状況..."), this, [] { TQDeliveryWindow::showShared(); });
    deliveries->setObjectName(QStringLiteral("showDeliveries"));
    tool->addSeparator();
    place(tool, {A::ConfirmFreeSpace, A::FormatDisk});
    // Visibility is worked out again at each opening, so the entries follow the current result of
    // isServer() instead of the one at start.
    connect(tool, &QMenu::aboutToShow, this, [this] {
        action(TQAction::ConfirmFreeSpace)->setVisible(isServer());
        action(TQAction::FormatDisk)->setVisible(isServer());
        markToolMenu();
    });

    QMenu *setting = menuBar()->addMenu(tr("設定"));
    place(setting, {A::AccountSetting, A::MemberList, A::ChannelSetting});

    QMenu *help = menuBar()->addMenu(tr("ヘルプ"));
    QAction *helpPages = help->addAction(tr("ヴェルモラ ヘルプ"));
    helpPages->setObjectName(QStringLiteral("helpPages"));
    connect(helpPages, &QAction::triggered, this, [] { TQHelpPages::open(); });
    place(help, {A::AboutNetwork});
    help->addSeparator();
    place(help, {A::AboutVelmora});

    // findChildren() searches recursively, so the sort order and tab count submenus are covered
    // too. Only menus that exist at this point are found: one added to the bar later needs its own
    // connection.
    for (QMenu *menu : menuBar()->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, &TQMainWindowController::validateAll);
}

// Without a focused pane, the marks come from TQViewMarks::of() with false as its first argument;
// the remaining arguments are then mere fillers. The pane used is focusedPane(), not
// commandPane(), so a menu's target counts only if it has the focus.
void TQMainWindowController::markViewMenu()
{
    TQPaneWidget *pane = focusedPane();
    const TQViewMarks m = pane ? TQViewMarks::of(true, pane->sortKey(), pane->sortAscending(), pane->isListViewMode())
                               : TQViewMarks::of(false, 0, true, true);
    // setChecked() emits toggled() but not triggered(), and the pane commands hang on triggered().
    // Updating the marks therefore does not sort or switch the view.
    action(TQAction::ChangeViewToIcon)->setChecked(m.icon);
    action(TQAction::ChangeViewToList)->setChecked(m.list);
    action(TQAction::OrderByName)->setChecked(m.byName);
    action(TQAction::OrderByDate)->setChecked(m.byDate);
    action(TQAction::OrderBySize)->setChecked(m.bySize);
    action(TQAction::OrderByKind)->setChecked(m.byKind);
    action(TQAction::OrderByAsc)->setChecked(m.ascending);
    action(TQAction::OrderByDesc)->setChecked(m.descending);
}

// The two marks are derived from the message window's state on each call, so they stay opposite
// even if that state was changed by something other than these two actions.
void TQMainWindowController::markToolMenu()
{
    const bool on = m_toolWindows->messagesShown();
    action(TQAction::MessageOn)->setChecked(on);
    action(TQAction::MessageOff)->setChecked(!on);
}

// Gathers what validation needs in one value, so that a single check sees one consistent moment.
// Fields that are not assigned here keep the defaults of TQUiState.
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
    // One usable pane is enough. With a placeholder, a disabled member pane and an enabled member
    // pane, the first two leave the flag false and the third turns it true.
    for (const TQPaneWidget *pane : panes())
        s.refreshablePane = s.refreshablePane || (pane->kind() != TQPaneWidget::Placeholder && !pane->isDisabled());
    // This is the pane commands are aimed at: the target of an open context menu if there is one,
    // otherwise the focused pane. The focusedPane flag is thus also true for a menu target that
    // lacks the focus.
    if (TQPaneWidget *pane = commandPane()) {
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
            // Without an explorer only the view mode is known. The selection, history and paste
            // fields stay at their defaults.
            s.listMode = pane->isListViewMode();
        }
    }
    s.textEditing = isTextEditor(QApplication::focusWidget());
    // The clipboard may have no data object, hence the test. Files count whether they come as
    // URLs, as other programs offer them, or in the named item format.
    if (const QMimeData *mime = QApplication::clipboard()->mimeData())
        s.pasteboardHasFiles = mime->hasUrls() || mime->hasFormat(QStringLiteral("TQFileSystemItemPBoardType"));
    return s;
}

// An action's enabled state is only as fresh as the last call of this method. It is called when a
// menu opens, after a command has run and when an explorer reports a change in its file command;
// new code that alters anything uiState() reads should call it as well.
void TQMainWindowController::validateAll()
{
    m_actions->validate(uiState());
    // The toolbar's message button shows the mark too.
    markToolMenu();
}
