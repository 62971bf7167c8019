// The panes' tabs: the rules as tables without windows (neighbours a strip
// lists, drags and drops, the pane list after a drop, the layout after a
// close, the tab order dialog's buttons, the tab menu, the View menu's
// marks), then the real main window on the offscreen platform: a click on
// a neighbour's tab, the close button, drags of the own and of another
// member's tab, the tab order dialog, the tab menu and the View menu's
// marks from a pane's content.
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/usersetting.h"
#include "tests/support/sandbox.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/mainwindow/tablogic.h"
#include "ui/mainwindow/taborderdialog.h"
#include "ui/mainwindow/tabstrip.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
QList<int> range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r << i;
    return r;
}
} // namespace

TEST(TabLogic, StripListsTheNearestNeighboursLeftFirst)
{
    const struct
    {
        int self, n, width;
        bool others;
        QList<int> tabs;
    } rows[] = {
        {0, 1, 960, true, {0}},
        {2, 5, 960, false, {2}},          // side by side: the pane alone
        {0, 5, 960, true, range(0, 4)},   // room for eight: all five
        {5, 10, 4 * 107, true, range(2, 5)}, // four: three left and itself
        {5, 10, 5 * 107, true, range(2, 6)}, // then to the right
        {9, 10, 6 * 107, true, range(4, 9)}, // right runs out: further left
        {0, 10, 3 * 107, true, range(0, 2)}, // nothing left: the right
        {1, 10, 3 * 107 + 106, true, range(0, 2)}, // whole tabs only
        {3, 10, 50, true, {3}},           // narrower than a tab: its own
        {7, 3, 960, true, {}},            // not a pane of the list
    };
    for (const auto &r : rows)
        EXPECT_EQ(TQTabLogic::stripTabs(r.self, r.n, r.width, r.others), r.tabs)
            << r.self << "/" << r.n << "/" << r.width;
}

TEST(TabLogic, DragsAndDropsKeepTheOwnPaneInFront)
{
    EXPECT_FALSE(TQTabLogic::canDrag(0, true, true));  // the own pane's tab
    EXPECT_TRUE(TQTabLogic::canDrag(0, false, true));  // a member's tab in front
    EXPECT_TRUE(TQTabLogic::canDrag(2, true, true));
    EXPECT_FALSE(TQTabLogic::canDrag(2, true, false)); // no strip of neighbours
    EXPECT_FALSE(TQTabLogic::acceptDrop(0, false));    // in front of the own pane
    EXPECT_TRUE(TQTabLogic::acceptDrop(0, true));
    EXPECT_TRUE(TQTabLogic::acceptDrop(1, false));

    const struct
    {
        int n;
        QList<int> strip;
        int q, p;
        bool firstIsRemote;
        QList<int> order;
    } rows[] = {
        {4, {0, 1, 2, 3}, 3, 1, false, {0, 3, 1, 2}}, // last tab behind the own one
        {4, {0, 1, 2, 3}, 1, 4, false, {0, 2, 3, 1}}, // to the end
        {4, {0, 1, 2, 3}, 1, 99, false, {0, 2, 3, 1}}, // past the end: the end
        {4, {0, 1, 2, 3}, 1, 2, false, {0, 1, 2, 3}}, // dropped where it was
        {4, {0, 1, 2, 3}, 2, 0, false, {0, 1, 2, 3}}, // in front of the own pane: refused
        {6, {2, 3, 4, 5}, 3, 0, true, {0, 1, 5, 2, 3, 4}}, // a strip further on: from its lowest place
        {6, {2, 3, 4}, 0, 3, true, {0, 1, 3, 4, 2, 5}},
        {4, {0, 1, 2, 3}, 7, 1, false, {0, 1, 2, 3}}, // no such tab
        {3, {0, 1, 5}, 2, 1, false, {0, 1, 2}},       // a pane not in the list
    };
    for (const auto &r : rows)
        EXPECT_EQ(TQTabLogic::reorder(r.n, r.strip, r.q, r.p, r.firstIsRemote), r.order)
            << r.n << " q" << r.q << " p" << r.p;
}

TEST(TabLogic, CloseLayoutOrderDialogAndMenus)
{
    const struct
    {
        bool server;
        int remaining, layout;
    } closes[] = {{true, 3, 3}, {true, 5, 3}, {true, 2, 2}, {true, 1, 1}, {true, 0, 1}, {false, 0, 1}, {false, 2, 1}};
    for (const auto &c : closes)
        EXPECT_EQ(TQTabLogic::layoutAfterClose(c.server, c.remaining), c.layout) << c.server << "/" << c.remaining;

    // Up from the third row on, down from the second row to the one before
    // last: the first row never moves and nothing moves in front of it.
    const struct
    {
        int row, count;
        bool up, down;
    } buttons[] = {{0, 4, false, false}, {1, 4, false, true}, {2, 4, true, true},
                   {3, 4, true, false},  {-1, 4, false, false}, {1, 2, false, false}};
    for (const auto &b : buttons) {
        EXPECT_EQ(TQTabLogic::canMoveUp(b.row, b.count), b.up) << b.row << "/" << b.count;
        EXPECT_EQ(TQTabLogic::canMoveDown(b.row, b.count), b.down) << b.row << "/" << b.count;
    }
    EXPECT_EQ(TQTabLogic::moveUp({0, 1, 2, 3}, 2), QList<int>({0, 2, 1, 3}));
    EXPECT_EQ(TQTabLogic::moveUp({0, 1, 2, 3}, 1), QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(TQTabLogic::moveDown({0, 1, 2, 3}, 1), QList<int>({0, 2, 1, 3}));
    EXPECT_EQ(TQTabLogic::moveDown({0, 1, 2, 3}, 3), QList<int>({0, 1, 2, 3}));

    const auto own = TQTabLogic::menu(false, true, false);
    EXPECT_TRUE(own.refresh && own.memberList && !own.close);
    const auto quiet = TQTabLogic::menu(true, false, true);
    EXPECT_TRUE(!quiet.refresh && !quiet.memberList && quiet.close);

    const auto none = TQViewMarks::of(false, 2, false, false);
    EXPECT_FALSE(none.icon || none.list || none.byName || none.byDate || none.bySize || none.byKind || none.ascending
                 || none.descending);
    const auto bySize = TQViewMarks::of(true, 2, false, false);
    EXPECT_TRUE(bySize.bySize && bySize.descending && bySize.icon);
    EXPECT_FALSE(bySize.byName || bySize.ascending || bySize.list);
    const auto byName = TQViewMarks::of(true, 0, true, true);
    EXPECT_TRUE(byName.byName && byName.ascending && byName.list && !byName.icon);
}

namespace {
std::shared_ptr<TQMemberInfo> member(const QString &name, const QString &ip, int color)
{
    auto m = std::make_shared<TQMemberInfo>();
    m->setMemberId(ip);
    m->setMemberName(name);
    m->setMemberIp(ip);
    m->setTabColor(color);
    m->setOnline(true);
    return m;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void send(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget *w, const QPoint &at)
{
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    settle();
}

void drag(QWidget *w, const QPoint &from, const QPoint &to)
{
    send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(w, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 2, 0), Qt::NoButton, Qt::LeftButton);
    send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    settle();
}

// A pane content that tells its sort order and view mode, as the explorer
// does, and records the commands it is handed.
class Content : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int sortKey MEMBER sortKey)
    Q_PROPERTY(bool sortAscending MEMBER sortAscending)
    Q_PROPERTY(bool listViewMode MEMBER listViewMode)
public:
    int sortKey = 1;
    bool sortAscending = false;
    bool listViewMode = false;
    QStringList calls;
    Q_INVOKABLE void refresh() { calls << QStringLiteral("refresh"); }
    Q_INVOKABLE void changeViewToList() { calls << QStringLiteral("list"); }
    Q_INVOKABLE void sortBy(int key, bool ascending) { calls << QStringLiteral("sort %1 %2").arg(key).arg(ascending); }
};

class TabsTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQGlobalData *g = TQGlobalData::sharedManager();
        g->reset();
        g->setSoftType(TQSoftType::Server);
        g->setInitialized(true);
        g->setConnecting(false);
        TQUserSetting::setUserName(QStringLiteral("山田"));
        main = std::make_unique<TQMainWindowController>();
        main->resize(1000, 620);
        main->initialize();
        main->show();
        // Focus moves only inside the active window.
        QApplication::setActiveWindow(main.get());
        main->panes().first()->setAccountName(QStringLiteral("山田"));
        settle();
    }
    void TearDown() override
    {
        main.reset();
        TQGlobalData::sharedManager()->reset();
        SandboxedTest::TearDown();
    }

    // The own pane and four members, in the one-pane layout.
    void fivePanes()
    {
        main->onMemberUpdate({member(QStringLiteral("佐藤"), QStringLiteral("127.0.0.2"), 1),
                              member(QStringLiteral("Suzuki"), QStringLiteral("127.0.0.3"), 2),
                              member(QStringLiteral("田中"), QStringLiteral("127.0.0.4"), 3),
                              member(QStringLiteral("Ito"), QStringLiteral("127.0.0.5"), 4)});
        main->changeTabCount(1);
        settle();
    }

    // Two member panes side by side, each showing a recording content.
    struct TwoPanes
    {
        TQPaneWidget *left;
        TQPaneWidget *right;
        Content *leftContent;
        Content *rightContent;
    };
    TwoPanes twoPanesWithContent()
    {
        fivePanes();
        main->changeTabCount(2);
        settle();
        TwoPanes two{main->panes()[1], main->panes()[2], new Content, new Content};
        two.left->setContent(two.leftContent);
        two.right->setContent(two.rightContent);
        return two;
    }

    QStringList names() const
    {
        QStringList list;
        for (TQPaneWidget *p : main->panes())
            list << p->headerText();
        return list;
    }

    QStringList globalNames() const
    {
        QStringList list;
        for (TQExplorerPane *p : TQGlobalData::sharedManager()->explorerViewArray())
            list << static_cast<TQPaneWidget *>(p)->headerText();
        return list;
    }

    TQPaneWidget *shown() const
    {
        TQPaneWidget *only = nullptr;
        for (TQPaneWidget *p : main->panes())
            if (p->isVisible()) {
                EXPECT_EQ(only, nullptr) << "more than one pane shown";
                only = p;
            }
        return only;
    }

    std::unique_ptr<TQMainWindowController> main;
};
} // namespace

TEST_F(TabsTest, OnePaneLayoutShowsTheNeighboursAndAClickShowsOne)
{
    fivePanes();
    TQPaneWidget *own = main->panes().first();
    own->setFocus();
    main->changeTabCount(1);
    settle();
    ASSERT_EQ(shown(), own);
    TQTabStrip *strip = own->tabStrip();
    ASSERT_EQ(strip->tabs().size(), 5);
    EXPECT_TRUE(strip->tabs()[0].current && strip->tabs()[0].local && !strip->tabs()[0].closable);
    EXPECT_EQ(strip->tabs()[2].name, QStringLiteral("Suzuki"));
    EXPECT_TRUE(strip->tabs()[2].closable);
    EXPECT_TRUE(strip->closeRect(0).isNull()); // the own pane has no close button

    click(strip, strip->tabRect(2).topLeft() + QPoint(20, 10));
    TQPaneWidget *suzuki = main->panes()[2];
    EXPECT_EQ(shown(), suzuki);
    EXPECT_TRUE(suzuki->focused());
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 2);

    // Side by side, each pane shows its own tab alone.
    main->changeTabCount(3);
    settle();
    for (TQPaneWidget *p : main->panes())
        if (p->isVisible())
            EXPECT_EQ(p->tabStrip()->tabs().size(), 1);
}

TEST_F(TabsTest, CloseButtonClosesThatPane)
{
    fivePanes();
    TQPaneWidget *own = main->panes().first();
    own->setFocus();
    main->changeTabCount(1);
    settle();
    TQTabStrip *strip = own->tabStrip();
    const QRect close = strip->closeRect(3);
    ASSERT_FALSE(close.isNull());
    click(strip, close.center());
    settle();
    EXPECT_EQ(names(), QStringList({QStringLiteral("山田"), QStringLiteral("佐藤"), QStringLiteral("Suzuki"),
                                    QStringLiteral("Ito")}));
    EXPECT_EQ(globalNames(), names());
    // Four left in the server software: the three-pane layout.
    EXPECT_EQ(main->layoutCount(), 3);
}

TEST_F(TabsTest, DragsMoveMembersTabsButNeverTheOwnOne)
{
    fivePanes();
    TQPaneWidget *own = main->panes().first();
    own->setFocus();
    main->changeTabCount(1);
    settle();
    const QStringList before = names();
    TQTabStrip *strip = own->tabStrip();

    // The own tab does not move, and nothing goes in front of it.
    drag(strip, strip->tabRect(0).center(), strip->tabRect(3).center() + QPoint(40, 0));
    EXPECT_EQ(names(), before);
    drag(strip, strip->tabRect(3).center(), QPoint(2, 10));
    EXPECT_EQ(names(), before);

    // Ito (last) dropped just behind the own tab.
    strip = own->tabStrip();
    drag(strip, strip->tabRect(4).center(), strip->tabRect(1).topLeft() + QPoint(5, 10));
    const QStringList after = {QStringLiteral("山田"), QStringLiteral("Ito"), QStringLiteral("佐藤"),
                               QStringLiteral("Suzuki"), QStringLiteral("田中")};
    EXPECT_EQ(names(), after);
    EXPECT_EQ(globalNames(), after);
    EXPECT_EQ(own->tabStrip()->tabs()[1].name, QStringLiteral("Ito"));
}

TEST_F(TabsTest, TabOrderDialogMovesRowsBelowTheOwnPane)
{
    TQTabOrderChangeWindowController dialog(
        {QStringLiteral("山田"), QStringLiteral("佐藤"), QStringLiteral("Suzuki"), QStringLiteral("田中")});
    QListWidget *table = dialog.tableView();
    EXPECT_FALSE(table->item(0)->flags() & Qt::ItemIsSelectable);
    table->setCurrentRow(1);
    EXPECT_FALSE(dialog.moveUpButton()->isEnabled());
    EXPECT_TRUE(dialog.moveDownButton()->isEnabled());
    dialog.moveDownButton()->click(); // 佐藤 below Suzuki
    EXPECT_EQ(table->currentRow(), 2);
    table->setCurrentRow(3);
    EXPECT_TRUE(dialog.moveUpButton()->isEnabled());
    EXPECT_FALSE(dialog.moveDownButton()->isEnabled());
    dialog.moveUpButton()->click(); // 田中 above 佐藤
    EXPECT_EQ(dialog.order(), QList<int>({0, 2, 3, 1}));
    table->setCurrentRow(1);
    dialog.moveUpButton()->click(); // refused: the own pane stays first
    EXPECT_EQ(dialog.order(), QList<int>({0, 2, 3, 1}));
    EXPECT_EQ(table->item(1)->text(), QStringLiteral("Suzuki"));
}

TEST_F(TabsTest, TabOrderDialogFromTheMenuReordersThePanesOnOkOnly)
{
    fivePanes();
    const QStringList before = names();
    for (bool ok : {false, true}) {
        QTimer::singleShot(0, [ok] {
            auto *dialog = qobject_cast<TQTabOrderChangeWindowController *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->tableView()->setCurrentRow(4);
            dialog->moveUpButton()->click();
            dialog->moveUpButton()->click();
            if (ok)
                dialog->dialogOK();
            else
                dialog->dialogCancel();
        });
        main->action(TQAction::ChangeTabOrder)->trigger();
        settle();
        if (!ok) {
            EXPECT_EQ(names(), before);
        } else {
            const QStringList after = {QStringLiteral("山田"), QStringLiteral("佐藤"), QStringLiteral("Ito"),
                                       QStringLiteral("Suzuki"), QStringLiteral("田中")};
            EXPECT_EQ(names(), after);
            EXPECT_EQ(globalNames(), after);
        }
    }
}

TEST_F(TabsTest, TabMenuEntriesFollowThePane)
{
    fivePanes();
    const struct
    {
        int pane;
        bool disabled;
        bool refresh, members, close;
    } rows[] = {{0, false, true, true, false}, {1, false, true, false, true}, {2, true, false, false, true}};
    for (const auto &r : rows) {
        TQPaneWidget *pane = main->panes()[r.pane];
        pane->setDisabled(r.disabled);
        std::unique_ptr<QMenu> menu(main->makeTabMenu(pane));
        // The commands are the window's own actions, the menu bar's.
        EXPECT_EQ(menu->actions().contains(main->action(TQAction::RefreshSelectedTab)), r.refresh) << r.pane;
        EXPECT_EQ(menu->actions().contains(main->action(TQAction::MemberList)), r.members) << r.pane;
        EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("tabMenuClose")) != nullptr, r.close) << r.pane;
    }
    std::unique_ptr<QMenu> menu(main->makeTabMenu(main->panes()[1]));
    menu->findChild<QAction *>(QStringLiteral("tabMenuClose"))->trigger();
    settle();
    EXPECT_EQ(main->panes().size(), 4);
    EXPECT_FALSE(names().contains(QStringLiteral("佐藤")));
}

// The tab menu's refresh is the menu bar's action, aimed at the tab's
// pane while the menu is open, whichever pane has the focus; afterwards it
// goes to the focused pane again.
TEST_F(TabsTest, TheTabMenusRefreshReachesTheTabsPane)
{
    const auto [left, right, leftContent, rightContent] = twoPanesWithContent();
    main->naviToController(left);
    settle();
    ASSERT_TRUE(left->focused());

    QAction *refresh = main->action(TQAction::RefreshSelectedTab);
    std::unique_ptr<QMenu> menu(main->makeTabMenu(right));
    ASSERT_TRUE(menu->actions().contains(refresh));
    bool enabled = false;
    QTimer::singleShot(0, menu.get(), [&] {
        enabled = refresh->isEnabled();
        refresh->activate(QAction::Trigger);
        menu->close();
    });
    main->execWithTarget(right, *menu, main->mapToGlobal(QPoint(40, 40)));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(rightContent->calls, QStringList{QStringLiteral("refresh")});
    EXPECT_TRUE(leftContent->calls.isEmpty()) << "the focused pane is not the tab's";

    QApplication::setActiveWindow(main.get()); // the focus back where the menu found it
    main->naviToController(left);
    settle();
    ASSERT_TRUE(left->focused());
    main->validateAll();
    refresh->trigger();
    EXPECT_EQ(leftContent->calls, QStringList{QStringLiteral("refresh")});
    EXPECT_EQ(rightContent->calls, QStringList{QStringLiteral("refresh")});
}

TEST_F(TabsTest, ViewMenuMarksComeFromTheFocusedPanesContent)
{
    fivePanes();
    TQPaneWidget *pane = main->panes()[1];
    auto *content = new Content;
    pane->setContent(content);
    EXPECT_EQ(pane->content(), content);
    main->naviToController(pane);
    settle();
    ASSERT_TRUE(pane->focused());
    main->markViewMenu();
    EXPECT_TRUE(main->action(TQAction::OrderByDate)->isChecked());
    EXPECT_TRUE(main->action(TQAction::OrderByDesc)->isChecked());
    EXPECT_TRUE(main->action(TQAction::ChangeViewToIcon)->isChecked());
    EXPECT_FALSE(main->action(TQAction::OrderByName)->isChecked());
    EXPECT_FALSE(main->action(TQAction::OrderByAsc)->isChecked());
    EXPECT_FALSE(main->action(TQAction::ChangeViewToList)->isChecked());

    main->validateAll();
    main->action(TQAction::OrderBySize)->trigger();
    main->action(TQAction::OrderByAsc)->trigger();
    main->action(TQAction::ChangeViewToList)->trigger();
    main->action(TQAction::RefreshSelectedTab)->trigger();
    EXPECT_EQ(content->calls, QStringList({QStringLiteral("sort 2 0"), QStringLiteral("sort 1 1"),
                                           QStringLiteral("list"), QStringLiteral("refresh")}));

    // The own pane's content keeps the defaults: by name, ascending, list.
    main->naviToController(main->panes().first());
    settle();
    main->markViewMenu();
    EXPECT_TRUE(main->action(TQAction::OrderByName)->isChecked());
    EXPECT_TRUE(main->action(TQAction::OrderByAsc)->isChecked());
    EXPECT_TRUE(main->action(TQAction::ChangeViewToList)->isChecked());
    EXPECT_FALSE(main->action(TQAction::OrderByDate)->isChecked());
}

// The one action of a command reaches the pane that has the focus, as the
// focus moves between panes and when the pane it was connected to closes.
TEST_F(TabsTest, PaneCommandsFollowTheFocusedPane)
{
    const auto [left, right, leftContent, rightContent] = twoPanesWithContent();
    QAction *refresh = main->action(TQAction::RefreshSelectedTab);
    QAction *asList = main->action(TQAction::ChangeViewToList);

    main->naviToController(left);
    settle();
    ASSERT_TRUE(left->focused());
    main->validateAll();
    refresh->trigger();
    EXPECT_EQ(leftContent->calls, QStringList{QStringLiteral("refresh")});
    EXPECT_TRUE(rightContent->calls.isEmpty());

    main->naviToController(right);
    settle();
    ASSERT_TRUE(right->focused());
    main->validateAll();
    asList->trigger();
    refresh->trigger();
    EXPECT_EQ(rightContent->calls, QStringList({QStringLiteral("list"), QStringLiteral("refresh")}));
    EXPECT_EQ(leftContent->calls, QStringList{QStringLiteral("refresh")}) << "the pane left behind gets nothing more";

    main->closeTab(right);
    settle();
    main->naviToController(left);
    settle();
    ASSERT_TRUE(left->focused());
    main->validateAll();
    refresh->trigger();
    EXPECT_EQ(leftContent->calls, QStringList({QStringLiteral("refresh"), QStringLiteral("refresh")}));
}

// The toolbar's buttons are the menus' own actions: one command, one
// action, enabled and triggered as one.
TEST_F(TabsTest, ToolBarButtonsShowTheMenusActions)
{
    const struct
    {
        const char *button;
        TQAction command;
    } rows[] = {
        {"memberListButton", TQAction::MemberList},     {"dataMultiSendButton", TQAction::DataMulticast},
        {"chatMessageButton", TQAction::MessageOn},     {"changeTabViewButton", TQAction::SwitchTabCount},
        {"publishBoxSelectButton", TQAction::SelectPublishBox}, {"refreshAllButton", TQAction::RefreshAllTab},
    };
    for (const auto &r : rows) {
        QToolButton *button = main->toolButton(QLatin1String(r.button));
        ASSERT_NE(button, nullptr) << r.button;
        EXPECT_EQ(button->defaultAction(), main->action(r.command)) << r.button;
        EXPECT_EQ(button->isEnabled(), main->action(r.command)->isEnabled()) << r.button;
    }
    fivePanes();
    // Offline the layout switch stays off though five panes could take it:
    // the rule of the toolbar, the switch's only place.
    EXPECT_FALSE(main->toolButton(QStringLiteral("changeTabViewButton"))->isEnabled());
    ASSERT_TRUE(main->action(TQAction::ChangeTabCount2)->isEnabled());
    main->action(TQAction::ChangeTabCount2)->trigger();
    settle();
    EXPECT_EQ(main->layoutCount(), 2);
    EXPECT_TRUE(main->action(TQAction::ChangeTabCount2)->isChecked());
    EXPECT_FALSE(main->action(TQAction::ChangeTabCount1)->isChecked()) << "one mark among the layouts";
}

#include "tabs_test.moc"
