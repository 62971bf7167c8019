// The message and multicast windows driven as a user drives them, against
// real members on loopback: this program is alice, a member with its own
// sharing server, store and windows; bob and carol are velmora-cli serve
// in processes of their own, and bob answers with velmora-cli chat. The
// desktop notification goes to a listener this test registers on the
// private session bus.
#include "tests/ui/uitest_support.h"
#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/misc.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "members/memberfileoperations.h"
#include "members/membermanager.h"
#include "protocol/server.h"
#include "tests/support/application.h"
#include "tests/tools/cli_support.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/mainwindow/badgetray.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/messages/chatformat.h"
#include "members/deliveryledger.h"
#include "ui/messages/deliverywindow.h"
#include "ui/messages/desktopnotifier.h"
#include "ui/messages/historywindow.h"
#include "ui/messages/messagewindow.h"
#include "ui/messages/messagewindows.h"
#include "ui/messages/toolwindows.h"
#include "ui/multicast/multicastwindow.h"
#include "ui/settings/memberlistwindow.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QAbstractItemModelTester>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QDropEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextDocument>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {
using TQUiTest::whenModal;

// Members in processes of their own take longer than the windows' own work.
void pump(const std::function<bool()> &done, int ms = 15000, std::source_location at = std::source_location::current())
{
    // The position is passed on because a defaulted source_location is taken where pump is called.
    // Left out here, it would name this line instead of the test's own.
    TQUiTest::pump(done, ms, at);
}

// The rows of a member table as the user sees them: name column texts.
QStringList namesIn(QAbstractItemView *table)
{
    QStringList names;
    // Rows are read top to bottom, so an index in the returned list is also the row number in the
    // table. The tests rely on that when they look a member up by name and then click its row.
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names << TQUiTest::cell(table, row);
    return names;
}


// The notification service as the desktop's would be: answers Notify with
// a fresh id and remembers what it was shown.
class NotificationListener : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One entry per call of Notify, so a replacement adds an entry of its own with the id of the
    // notification it replaces. The size of the list counts calls, not notifications on screen.
    struct Shown
    {
        uint id;
        QString summary, body;
        QStringList actions;
    };
    QList<Shown> shown;

public slots:
    // Qt takes the D-Bus signature of the exported slot from these parameter types. The unused
    // ones therefore stay in place without a name; dropping or reordering one would make the call
    // no longer match.
    uint Notify(const QString &, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        // A non-zero replacesId is answered with that same id. Otherwise the id is 100 plus the
        // calls seen so far: the first gets 100, and after one replacement of it the next new one
        // gets 102, so a fresh id never repeats an earlier fresh one.
        const uint id = replacesId ? replacesId : uint(100 + shown.size());
        shown << Shown{id, summary, body, actions};
        return id;
    }
};

// Builds an online member whose name is its id with a dash behind it, so bob is shown as bob-. The
// tests can then tell a displayed name from an id. An empty ip gives a member without an address.
std::shared_ptr<TQMemberInfo> record(const QString &id, const QString &ip, TQSoftType softType = TQSoftType::Server)
{
    auto m = std::make_shared<TQMemberInfo>();
    m->setMemberId(id);
    m->setMemberName(id + u'-');
    m->setMemberIp(ip);
    m->setSoftType(softType);
    m->setOnline(true);
    // The multicast test later looks for the delivered files under this directory of each member.
    m->setDataRecvPath(QStringLiteral("_RECVBOX"));
    return m;
}

class MessagesTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        TQMemberFileOperations::install();
        TQGlobalData *g = TQGlobalData::sharedManager();
        g->setManagedObjectContext(TQStore::managedObjectContext());
        ASSERT_TRUE(g->managedObjectContext());
        g->setSoftType(TQSoftType::Server);
        g->setInitialized(true);
        // This id is the first part of the conversation keys the tests use, such as alice;bob, and
        // it decides which messages count as alice's own.
        TQUserSetting::setUserId(QStringLiteral("alice"));
        TQUserSetting::setUserName(QStringLiteral("アリス"));
        g->setListenIp(self);
        // The member registry and the message manager are reached through static calls and outlive
        // a single test, so they are emptied here and again in TearDown. Otherwise one test's
        // members and unread messages would show up in the next.
        TQMemberManager::removeAll();
        TQChatMsgManager::resetForTesting();
        bob = std::make_unique<CliMember>(QStringLiteral("127.0.0.62"), pathIn(QStringLiteral("bob")), QStringLiteral("bob"));
        carol = std::make_unique<CliMember>(QStringLiteral("127.0.0.63"), pathIn(QStringLiteral("carol")), QStringLiteral("carol"));
        bool up = false;
        // bob starts with port 0 and reports the port he got; carol and alice's server must then
        // get the same number on their own addresses. That number may be taken there, so the whole
        // round is repeated, up to five times, with a new start of bob.
        for (int attempt = 0; attempt < 5 && !up; ++attempt) {
            if (!bob->start(0) || !carol->start(bob->port()))
                continue;
            TQConfig::set(TQConfig::BindAddress, self);
            // startWithPort reports failure by throwing. The exception only leaves up false, which
            // sends the loop into its next round; the stop before it means that each start begins
            // from a stopped server.
            try {
                server.stop();
                server.startWithPort(bob->port());
                up = true;
            } catch (...) {
            }
        }
        // A fatal failure in SetUp skips the test body but still runs TearDown. The windows do not
        // exist yet at this point, which is fine because resetting an empty unique_ptr does
        // nothing.
        ASSERT_TRUE(up) << "the members did not start";
        port = bob->port();
        TQConfig::set(TQConfig::SharingPort, QString::number(port));
        TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.05"));
        TQMemberManager::add(*record(QStringLiteral("bob"), bob->address()));
        TQMemberManager::add(*record(QStringLiteral("carol"), carol->address()));

        main = std::make_unique<TQMainWindowController>();
        main->initialize();
        // The front end is given plain pointers to the main window and the splash window and owns
        // neither, so both have to live longer than it does.
        qt = std::make_unique<TQQtFrontEnd>(main.get(), &splash);
        TQFrontEnd::setInstance(qt.get());
    }
    void TearDown() override
    {
        // The global front end is switched back before qt is destroyed, since setInstance was
        // given a plain pointer to it. The front end goes before the main window it points to.
        TQFrontEnd::setInstance(&frontEnd);
        qt.reset();
        main.reset();
        server.stop();
        bob.reset();
        carol.reset();
        TQMemberManager::removeAll();
        TQChatMsgManager::resetForTesting();
        SandboxedTest::TearDown();
    }

    // bob sends alice a message from the command line.
    void bobSays(const QString &text) { says(QStringLiteral("bob"), text); }
    // A message from bob's address under any sender id.
    void says(const QString &id, const QString &text)
    {
        // The message leaves from bob's address whatever the sender id is, because --bind and
        // --from-id are set independently. That lets one process stand for many senders, as the
        // test with s1 to s9 does. The sender name is the id with a dash, the same form record
        // uses.
        QProcess p;
        p.setProgram(kCli);
        p.setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--bind"), bob->address(),
                        QStringLiteral("chat"), QStringLiteral("--from-id"), id,
                        QStringLiteral("--from-name"), id + u'-', self, text});
        p.start();
        p.closeWriteChannel();
        // Waited for with pump instead of waitForFinished, because the receiver lives in this
        // process: alice has to go on handling events while the program is talking to her.
        pump([&] { return p.state() == QProcess::NotRunning; }, 30000);
        // A failed ASSERT returns from this helper only. The failure is recorded, but the calling
        // test goes on to its next line.
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // The texts a member keeps in one conversation.
    QStringList keptBy(CliMember &m, const QString &chatKey)
    {
        // Each call starts a new process that reads the member's store afresh. A message may not
        // be there yet when the sending ends here, so the tests usually call this inside waitFor.
        QProcess p;
        p.setProgram(kCli);
        // The store lies beside the member's directory, not in it: the last character of the
        // directory's path is cut off and -data added, so a path ending in bob/ becomes one ending
        // in bob-data.
        p.setArguments({QStringLiteral("messages"), QStringLiteral("--data"), m.path(QString()).chopped(1) + QStringLiteral("-data"), chatKey});
        p.start();
        p.waitForFinished(30000);
        QStringList texts;
        // Lines starting with == are headings and are skipped. In the others the text begins at
        // the fourth tab-separated field, and section without an end takes everything from there,
        // so a tab inside a message does not cut it short.
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            if (!line.startsWith(QStringLiteral("== ")))
                texts << line.section(u'\t', 3);
        return texts;
    }
    TQVelmoraMessageWindowController *windowOf(const QString &key)
    {
        // The cast gives null both when nothing is registered under the key and when the window is
        // of another class, so the tests use a null result to mean that no message window is open
        // for the conversation.
        return dynamic_cast<TQVelmoraMessageWindowController *>(TQChatMsgManager::findWindorController(key));
    }
    // Types and sends through the window, and waits for the sending's end.
    void type(TQVelmoraMessageWindowController *w, const QString &text)
    {
        w->inputTextField()->setText(text);
        w->sendButton()->click();
        // Checked directly after the click, without running the event loop: sending has to begin
        // inside the click itself. Only input that is really sent may go through this helper,
        // since it expects the sending title.
        EXPECT_EQ(w->windowTitle(), TQVelmoraMessageWindowController::sendingTitle());
        pump([&] { return !w->sending(); });
        EXPECT_EQ(w->windowTitle(), TQVelmoraMessageWindowController::title());
    }

    const QString self = QStringLiteral("127.0.0.61");
    TQServer server;
    std::unique_ptr<CliMember> bob, carol;
    int port = 0;
    TQSplashWindowController splash;
    std::unique_ptr<TQMainWindowController> main;
    // Declared after splash and main, to which it holds pointers, so that it is also destroyed
    // before them if TearDown has not reset it already.
    std::unique_ptr<TQQtFrontEnd> qt;
};

} // namespace

TEST_F(MessagesTest, TwoMembersChatBothWaysThroughTheWindows)
{
    const QString key = QStringLiteral("alice;bob");
    // The starting window: the member selection offers bob and carol.
    main->toolWindows()->messageOn();
    TQVelmoraMessageWindowController *start = main->toolWindows()->startingWindow();
    ASSERT_TRUE(start && start->isVisible());
    EXPECT_FALSE(start->sendButton()->isEnabled()) << "nobody to send to yet";
    QStringList offered;
    // The handler has to be set up before the click that opens the dialog, because the click does
    // not return until the dialog has closed. Everything it collects is checked after that, so the
    // variables it captures by reference must still be alive then.
    whenModal(QStringLiteral("SendMemberSelectionWindow"), [&](QWidget *w) {
        auto *table = w->findChild<QTableView *>(QStringLiteral("tableView"));
        QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        offered = namesIn(table);
        // The position of bob- in offered serves as the table row. This works only while the list
        // is in the table's order, which is why it is sorted after the dialog has closed and not
        // before.
        TQUiTest::clickCheck(table, table->model()->index(offered.indexOf(QStringLiteral("bob-")), 0));
        w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    start->findChild<QPushButton *>(QStringLiteral("selectMessageTargetButton"))->click();
    // Sorted because the test checks who is offered, not in which order.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("bob-"), QStringLiteral("carol-")}));
    TQVelmoraMessageWindowController *w = windowOf(key);
    ASSERT_TRUE(w) << "the conversation with bob is registered";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->targetNamesTextField()->text(), QStringLiteral("bob-"));
    pump([&] { return !start->isVisible(); }, 3000);
    EXPECT_FALSE(start->isVisible()) << "the starting window closes once the conversation is open";
    main->markToolMenu();
    EXPECT_TRUE(main->action(TQAction::MessageOn)->isChecked());

    // Blanks are not sent and stay; a message reaches bob and is shown here.
    w->inputTextField()->setText(QStringLiteral(" \u3000 "));
    // The input mixes ordinary spaces with U+3000, the full-width space of Japanese input, so a
    // check for ASCII blanks alone would not pass. The type helper is not used because it expects
    // a sending to start.
    w->sendButton()->click();
    pump([&] { return !w->sending(); });
    EXPECT_EQ(w->inputTextField()->text(), QStringLiteral(" \u3000 "));
    type(w, QStringLiteral("こんにちは <b>bob</b>"));
    EXPECT_TRUE(w->inputTextField()->text().isEmpty());
    EXPECT_TRUE(w->messageTextView()->toPlainText().contains(QStringLiteral("アリス\n    こんにちは <b>bob</b>"))
                || w->messageTextView()->toPlainText().contains(QStringLiteral("こんにちは <b>bob</b>")));
    // The whole list is compared, so this also proves that the blank input did not reach bob, and
    // that the markup arrived as the characters typed.
    EXPECT_TRUE(waitFor([&] { return keptBy(*bob, key) == QStringList{QStringLiteral("こんにちは <b>bob</b>")}; }));

    // bob answers; the open window shows it, nothing is unread.
    bobSays(QStringLiteral("やあ、アリス"));
    pump([&] { return w->messageTextView()->toPlainText().contains(QStringLiteral("やあ、アリス")); });
    EXPECT_TRUE(w->messageTextView()->toPlainText().contains(QStringLiteral("やあ、アリス")));
    // The key must still lead to the same object. A second window for the conversation would have
    // replaced it in the registration.
    EXPECT_EQ(windowOf(key), w) << "the same window, not a second one";
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), 0);
    // The order: alice's first, then bob's, each with its time.
    const QString shown = w->messageTextView()->toPlainText();
    // bob's text also contains アリス, but indexOf returns the first match and his name stands before
    // his text. If his message came first, the match would lie behind bob- and the check would
    // fail.
    EXPECT_LT(shown.indexOf(QStringLiteral("アリス")), shown.indexOf(QStringLiteral("bob-")));

    // Minimised: two arrivals count on the badge (the main window's title);
    // bringing the window up reads them.
    w->showMinimized();
    // Lets the change of window state be handled before it is read and before messages arrive that
    // depend on it.
    QApplication::processEvents();
    ASSERT_TRUE(w->isMiniaturized());
    bobSays(QStringLiteral("一つ目"));
    bobSays(QStringLiteral("二つ目"));
    // Waits for the count and the title together, because the title follows the count and may
    // change a little later.
    pump([&] { return TQChatMsgManager::unreadSummary() == 2 && main->windowTitle().startsWith(QStringLiteral("(2)")); });
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), 2);
    EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("(2) "))) << qPrintable(main->windowTitle());
    w->showWindow();
    // Messages are read in the window that is in front. The test activates it itself, so the
    // result does not hang on whether a window manager would do so.
    QApplication::setActiveWindow(w);
    pump([&] { return TQChatMsgManager::unreadSummary() == 0 && !main->windowTitle().startsWith(u'('); });
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), 0);
    EXPECT_FALSE(main->windowTitle().startsWith(u'(')) << qPrintable(main->windowTitle());

    // A new window of the same conversation (after closing) shows today's
    // four messages from the store, sorted.
    w->close();
    pump([&] { return !windowOf(key); });
    EXPECT_FALSE(windowOf(key)) << "closing ends the registration";
    // The window is never shown, and its text is read straight after construction, so the
    // constructor itself must load the day's messages. It is created with new because
    // WA_DeleteOnClose deletes it when it is closed.
    auto *again = new TQVelmoraMessageWindowController({record(QStringLiteral("bob"), QString())});
    again->setAttribute(Qt::WA_DeleteOnClose);
    const QString text = again->messageTextView()->toPlainText();
    // Each text must be found strictly behind the one before. Starting at 0 works because the
    // sender's name precedes the first text, so its position is above 0; a missing text gives -1
    // and fails as well.
    qsizetype at = 0;
    for (const QString &t : {QStringLiteral("こんにちは"), QStringLiteral("やあ、アリス"), QStringLiteral("一つ目"), QStringLiteral("二つ目")}) {
        const qsizetype next = text.indexOf(t);
        EXPECT_GT(next, at) << qPrintable(t);
        at = next;
    }
    // Its member has no address: the registry's entry takes over.
    type(again, QStringLiteral("また後で"));
    EXPECT_TRUE(waitFor([&] { return keptBy(*bob, key).contains(QStringLiteral("また後で")); }));
    again->close();
    main->toolWindows()->messageOff();
    main->markToolMenu();
    EXPECT_TRUE(main->action(TQAction::MessageOff)->isChecked());
}

TEST_F(MessagesTest, AMessageToAMemberAwayIsShownAtOnceWithItsStateAndDeliveredWhenItIsBack)
{
    // Stopped before the message is sent, so that one of the two addressees cannot be reached. She
    // is started again further down on the same port, where alice expects every member.
    carol->stop();
    auto *w = new TQVelmoraMessageWindowController({record(QStringLiteral("bob"), bob->address()),
                                                    record(QStringLiteral("carol"), carol->address())});
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    type(w, QStringLiteral("届くまで待つ"));
    // No question: the message is in the conversation at once, with who waits.
    EXPECT_TRUE(w->inputTextField()->text().isEmpty());
    const QString shown = w->messageTextView()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("届くまで待つ"))) << qPrintable(shown);
    // One of two addressees has the message, and only the one still waiting is named; bob must not
    // appear as waiting.
    EXPECT_TRUE(shown.contains(QStringLiteral("1 / 2 人に配信済み；carol- を待っています"))) << qPrintable(shown);
    const QString key = QStringLiteral("alice;bob;carol");
    EXPECT_TRUE(waitFor([&] { return keptBy(*bob, key) == QStringList{QStringLiteral("届くまで待つ")}; }));

    // The deliveries window lists it; carol is back and Retry delivers.
    TQDeliveryWindow *deliveries = TQDeliveryWindow::showShared();
    ASSERT_TRUE(deliveries);
    QStandardItemModel *model = deliveries->model();
    // The model is a tree: one top row per message with its text in column 1, and below it one row
    // per addressee in the order given to the window, so child 0 is bob and child 1 is carol. The
    // children hang on the item in column 0, with the name in their column 0 and the state in
    // column 2.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->item(0, 1)->text(), QStringLiteral("届くまで待つ"));
    ASSERT_EQ(model->item(0, 0)->rowCount(), 2);
    EXPECT_EQ(model->item(0, 0)->child(1, 0)->text(), QStringLiteral("carol-"));
    EXPECT_EQ(model->item(0, 0)->child(1, 2)->text(), TQDeliveryWindow::stateText(TQDeliveryLedger::Waiting));
    ASSERT_TRUE(carol->start(port));
    // Connected before the click, so the signal is counted even if the retry ends quickly.
    QSignalSpy finished(deliveries, &TQDeliveryWindow::retryFinished);
    deliveries->findChild<QPushButton *>(QStringLiteral("retryButton"))->click();
    pump([&] { return finished.count() == 1; });
    ASSERT_EQ(finished.count(), 1);
    // The signal reports 1 although the message has two addressees, because bob's copy had been
    // delivered before the retry.
    EXPECT_EQ(finished[0][0].toInt(), 1);
    EXPECT_TRUE(waitFor([&] { return keptBy(*carol, key) == QStringList{QStringLiteral("届くまで待つ")}; }));
    // Checked once carol has her copy and the retry has ended, so a second sending to bob would
    // already have had its chance to appear. It needs no waiting, as nothing is expected to
    // change.
    EXPECT_EQ(keptBy(*bob, key), QStringList{QStringLiteral("届くまで待つ")}) << "bob had it: not sent twice";
    // The conversation follows the ledger: nothing left to say.
    pump([&] { return !w->messageTextView()->toPlainText().contains(QStringLiteral("待っています")); });
    EXPECT_FALSE(w->messageTextView()->toPlainText().contains(QStringLiteral("待っています")));
    EXPECT_EQ(model->item(0, 0)->child(1, 2)->text(), TQDeliveryWindow::stateText(TQDeliveryLedger::Delivered));
    deliveries->close();
    w->close();
}

TEST_F(MessagesTest, HistoryReopensAConversationFromTheDayOfItsLatestMessage)
{
    // Taken once and used for both the stored messages and the expected dates, so the two agree
    // even if midnight passes while the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    // Puts a message straight into alice's store, as no member can send one dated in the past.
    // Despite its name, the parameter to is the sender: it fills the from fields, and alice is the
    // addressee.
    const auto stored = [&](const QString &to, const QString &text, int daysAgo) {
        TQChatMsg m;
        m.fromPersonId = to;
        m.fromPersonName = to + u'-';
        m.toPersonIds = QStringLiteral("alice");
        m.toPersonNames = QStringLiteral("アリス");
        m.text = text;
        const QDateTime at = now.addDays(-daysAgo);
        // The date is kept as a Windows file time written in decimal. It and the day key below
        // come from the same moment; if they differed, the message would be filed under a day
        // other than its own.
        m.sendDate = QString::number(TQMisc::toWinFileTime(at));
        TQChatMsgManager::add(m, TQChatMsgManager::dayKey(at));
    };
    stored(QStringLiteral("carol"), QStringLiteral("六日前"), 6);
    stored(QStringLiteral("carol"), QStringLiteral("五日前"), 5);
    stored(QStringLiteral("bob"), QStringLiteral("今日"), 0);

    main->toolWindows()->messageOn();
    TQVelmoraMessageWindowController *start = main->toolWindows()->startingWindow();
    QStringList rows;
    // The rows are copied before selectUser, because the choice ends the dialog. Column 0 holds
    // date and time, of which left(10) keeps the day in the form yyyy/MM/dd; column 1 holds the
    // names.
    whenModal(QStringLiteral("MessageHistoryWindow"), [&](QWidget *w) {
        auto *table = w->findChild<QTableWidget *>(QStringLiteral("tableView"));
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 1)->text() + u'@' + table->item(row, 0)->text().left(10);
        // carol's conversation, the older one, is the second row.
        static_cast<TQMessageHistoryWindowController *>(w)->selectUser(1);
    });
    start->findChild<QPushButton *>(QStringLiteral("showMessageHistoryButton"))->click();
    const QString dayOf5 = now.addDays(-5).toString(QStringLiteral("yyyy/MM/dd"));
    // One row per conversation, newest first. carol's two messages give a single row with the
    // later date, five days ago, behind bob's of today.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("bob-@") + now.toString(QStringLiteral("yyyy/MM/dd")),
                                 QStringLiteral("carol-@") + dayOf5}));
    TQVelmoraMessageWindowController *carolWindow = windowOf(QStringLiteral("alice;carol"));
    ASSERT_TRUE(carolWindow);
    EXPECT_TRUE(carolWindow->isVisible());
    const QString text = carolWindow->messageTextView()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("五日前")));
    EXPECT_TRUE(text.contains(dayOf5));
    EXPECT_FALSE(text.contains(QStringLiteral("六日前"))) << "the day before the latest message is not shown";
    EXPECT_FALSE(start->isVisible()) << "the starting window closes after a conversation was chosen";
    carolWindow->close();
}

TEST_F(MessagesTest, AnArrivalWithoutAnOpenWindowIsNotifiedAndTheNotificationOpensIt)
{
    // The process id keeps test programs running at the same time from claiming the same name. The
    // p before it is needed because no part of a well-known D-Bus name may begin with a digit.
    const QString service = QStringLiteral("com.velmora.test.Notifications.p%1").arg(QCoreApplication::applicationPid());
    // A connection of its own, so the notifier's calls cross the bus as they would to another
    // program. It is closed by the same name at the end.
    QDBusConnection listenerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
    ASSERT_TRUE(listenerBus.isConnected()) << "no session bus: run inside scripts/lib/private-session";
    NotificationListener listener;
    // The object is registered before the service name, so that no call can reach the name while
    // there is nothing behind it. ExportAllSlots makes Notify callable, under the interface named
    // in Q_CLASSINFO.
    ASSERT_TRUE(listenerBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &listener,
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(listenerBus.registerService(service));
    TQDesktopNotifier::setServiceName(service);

    const QString key = QStringLiteral("alice;bob");
    bobSays(QStringLiteral("<i>見て</i> & 読んで"));
    pump([&] { return listener.shown.size() == 1 && windowOf(key); });
    ASSERT_EQ(listener.shown.size(), 1);
    EXPECT_EQ(listener.shown[0].summary, TQDesktopNotifier::tr("%1 からのメッセージ").arg(QStringLiteral("bob-")));
    // A notification body may carry markup, so the characters <, > and & have to arrive escaped
    // for the text to be read as it was typed.
    EXPECT_EQ(listener.shown[0].body, QStringLiteral("&lt;i&gt;見て&lt;/i&gt; &amp; 読んで")) << "markup is shown, not obeyed";
    // The list alternates action keys and labels, and default is the key for a click on the
    // notification itself. Reading with value gives an empty string if the list is empty, which
    // fails the check without a crash.
    EXPECT_EQ(listener.shown[0].actions.value(0), QStringLiteral("default"));
    // The store opened the conversation's window, ending with the sender.
    TQVelmoraMessageWindowController *w = windowOf(key);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->targetMemberList().last()->memberId(), QStringLiteral("bob"));

    // Open window in front: no notification.
    bobSays(QStringLiteral("続き"));
    // The text in the window shows that the arrival has been handled. Only after that does an
    // unchanged number of notifications mean something.
    pump([&] { return w->messageTextView()->toPlainText().contains(QStringLiteral("続き")); });
    EXPECT_EQ(listener.shown.size(), 1);
    // Minimised: notified again, in place of the conversation's last one.
    w->showMinimized();
    QApplication::processEvents();
    bobSays(QStringLiteral("まだ？"));
    pump([&] { return listener.shown.size() == 2; });
    ASSERT_EQ(listener.shown.size(), 2);
    // The listener returns a non-zero replacesId unchanged, so equal ids prove that the notifier
    // passed the first id along. A new notification would have been given 101, as one call had
    // been recorded before.
    EXPECT_EQ(listener.shown[1].id, listener.shown[0].id) << "one notification per conversation";
    EXPECT_EQ(listener.shown[1].body, QStringLiteral("まだ？"));

    // The window closed: the click on the notification opens it again.
    w->close();
    pump([&] { return !windowOf(key); });
    // Set up before the signal is sent, so the opening cannot be missed.
    QSignalSpy opened(qt->desktopNotifier(), &TQDesktopNotifier::opened);
    QDBusMessage click = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                    QStringLiteral("org.freedesktop.Notifications"),
                                                    QStringLiteral("ActionInvoked"));
    // The argument types matter as much as the values: the id is a uint and the key a string,
    // which is what a notification service sends with ActionInvoked.
    click << listener.shown[0].id << QStringLiteral("default");
    ASSERT_TRUE(listenerBus.send(click));
    pump([&] { return opened.size() == 1; });
    ASSERT_EQ(opened.size(), 1);
    TQVelmoraMessageWindowController *reopened = windowOf(key);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->isVisible());
    EXPECT_TRUE(reopened->messageTextView()->toPlainText().contains(QStringLiteral("続き")));
    reopened->close();

    // The service name is set through a static call and would otherwise still point to this test's
    // listener, which goes away here, when later tests run.
    TQDesktopNotifier::setServiceName(QStringLiteral("org.freedesktop.Notifications"));
    listenerBus.unregisterService(service);
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

TEST_F(MessagesTest, ManySendersOpenAFewWindowsAndTheRestWaitInTheMemberListAndTheTray)
{
    auto *tray = new TQBadgeTray(main.get(), true); // goes with the main window
    // Only s6 is put in the registry, because the member list needs a row for it to be
    // double-clicked. The other sender ids stay unknown to alice, and their messages are still
    // accepted.
    TQMemberManager::add(*record(QStringLiteral("s6"), bob->address()));
    // Counts the windows on screen, independently of the manager's registration, so the limit is
    // checked from both sides.
    const auto visibleWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TQVelmoraMessageWindowController *>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    // The waiting conversations stand above the menu's first separator, so reading stops there. An
    // index in this list is therefore also the index of the action in the menu.
    const auto menuTexts = [&] {
        QStringList texts;
        for (QAction *a : tray->menu()->actions()) {
            if (a->isSeparator())
                break;
            texts << a->text();
        }
        return texts;
    };
    // Eight sender ids from one member's address (a member makes ids up at will).
    const int senders = 8;
    // With a limit of 4, as the four entries expected below imply, s1 to s4 get windows and s5 to
    // s8 wait. Each call of says returns only after its program has ended, which fixes the order
    // of arrival.
    const int waiting = senders - TQChatMsgManager::MaxArrivalWindows;
    for (int i = 1; i <= senders; ++i)
        says(QStringLiteral("s%1").arg(i), QStringLiteral("やあ %1").arg(i));
    // Only the four messages without a window are unread; those shown in the windows that opened
    // on arrival are not in the sum.
    pump([&] { return TQChatMsgManager::unreadSummary() == waiting && tray->count() == waiting; });
    EXPECT_EQ(TQChatMsgManager::openedWindow().size(), TQChatMsgManager::MaxArrivalWindows);
    EXPECT_EQ(visibleWindows(), TQChatMsgManager::MaxArrivalWindows);
    EXPECT_EQ(tray->count(), waiting);
    EXPECT_EQ(tray->trayIcon()->toolTip(), TQBadgeTray::toolTip(waiting));
    // The latest arrival comes first, so the entries run from s8 down to s5.
    EXPECT_EQ(menuTexts(), (QStringList{QStringLiteral("s8-（未読 1 件）"), QStringLiteral("s7-（未読 1 件）"),
                                        QStringLiteral("s6-（未読 1 件）"), QStringLiteral("s5-（未読 1 件）")}));
    EXPECT_TRUE(windowOf(QStringLiteral("alice;s1")) && !windowOf(QStringLiteral("alice;s5")));

    // The member list counts s6's message; a double click on it opens the
    // conversation, which shows the message and, in front, reads it.
    QString shownCount;
    whenModal(QStringLiteral("MemberListWindow"), [&](QWidget *w) {
        auto *list = qobject_cast<TQMemberListWindowController *>(w);
        ASSERT_TRUE(list);
        QTableView *table = list->tableView();
        QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (TQUiTest::cell(table, row) != QStringLiteral("s6-"))
                continue;
            const QModelIndex count = table->model()->index(row, TQMemberListWindowController::UnreadColumn);
            // Read before the double click, since opening the conversation may change the count.
            shownCount = count.data().toString();
            const QPoint at = table->visualRect(count).center();
            // A user's double click begins with a single one, so both are sent. They go to the
            // viewport, because an item view takes its mouse input there and visualRect gives
            // viewport coordinates.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        }
    });
    TQMemberListWindowController list(true, main.get());
    list.runModal();
    EXPECT_EQ(shownCount, QStringLiteral("1"));
    pump([&] { return windowOf(QStringLiteral("alice;s6")) && windowOf(QStringLiteral("alice;s6"))->isVisible(); });
    TQVelmoraMessageWindowController *s6 = windowOf(QStringLiteral("alice;s6"));
    ASSERT_TRUE(s6);
    EXPECT_TRUE(s6->messageTextView()->toPlainText().contains(QStringLiteral("やあ 6")));
    QApplication::setActiveWindow(s6);
    // Reading s6 takes one conversation off the tray, leaving s8, s7 and s5. s7 is still at index
    // 1, which the next step depends on.
    pump([&] { return TQChatMsgManager::unreadCount(QStringLiteral("alice;s6")) == 0 && tray->count() == waiting - 1; });
    EXPECT_EQ(tray->count(), waiting - 1);

    // The tray's menu opens another one.
    ASSERT_EQ(menuTexts().value(1), QStringLiteral("s7-（未読 1 件）"));
    tray->menu()->actions().at(1)->trigger();
    TQVelmoraMessageWindowController *s7 = windowOf(QStringLiteral("alice;s7"));
    ASSERT_TRUE(s7);
    EXPECT_TRUE(s7->isVisible());
    EXPECT_TRUE(s7->messageTextView()->toPlainText().contains(QStringLiteral("やあ 7")));

    // Six windows open: a new sender still opens none, and waits first in line.
    says(QStringLiteral("s9"), QStringLiteral("まだいる"));
    pump([&] { return TQChatMsgManager::unreadCount(QStringLiteral("alice;s9")) == 1; });
    EXPECT_EQ(TQChatMsgManager::unreadCount(QStringLiteral("alice;s9")), 1);
    EXPECT_EQ(menuTexts().value(0), QStringLiteral("s9-（未読 1 件）"));
    // Four windows opened by arrival plus s6 and s7 opened by hand make six. Windows the user
    // opens are not held to the limit, but they do not make room for s9 either.
    EXPECT_EQ(visibleWindows(), TQChatMsgManager::MaxArrivalWindows + 2);
    TQMessageWindows::closeAll();
}

TEST_F(MessagesTest, MulticastWindowReachesTheServerMembersChosenWithTheNoticeOnBothSides)
{
    // No process runs at these two addresses. The entries exist only to show that members of the
    // types Client and Mobile are left out of the selection, so nothing may ever be sent to them.
    TQMemberManager::add(*record(QStringLiteral("dave"), QStringLiteral("127.0.0.64"), TQSoftType::Client));
    TQMemberManager::add(*record(QStringLiteral("mobi"), QStringLiteral("127.0.0.65"), TQSoftType::Mobile));
    writeFile(pathIn(QStringLiteral("out/a.txt")), "first file");
    writeFile(pathIn(QStringLiteral("out/b.bin")), noise(200000, 3));
    QDir().mkpath(pathIn(QStringLiteral("out/folder")));

    main->toolWindows()->dataMulticast();
    TQMulticastWindowController *w = main->toolWindows()->multicastWindow();
    ASSERT_TRUE(w && w->isVisible());
    // Dragging a folder alone is refused; a folder with files adds the files.
    const auto drag = [&](const QStringList &paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(pathIn(p));
        mime.setUrls(urls);
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->dropTableView(), &enter);
        if (!enter.isAccepted())
            return false;
        // The drag offers both copying and moving. The window has to choose copying, since a move
        // would tell the source that it may remove its files.
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->dropTableView(), &drop);
        return drop.isAccepted();
    };
    EXPECT_FALSE(drag({QStringLiteral("out/folder")}));
    EXPECT_TRUE(w->fileList().isEmpty());
    EXPECT_TRUE(drag({QStringLiteral("out/folder"), QStringLiteral("out/a.txt")}));
    // a.txt is dropped a second time here, yet the list checked below has it only once. The drop
    // is still accepted, because b.bin is new.
    EXPECT_TRUE(drag({QStringLiteral("out/a.txt"), QStringLiteral("out/b.bin")}));
    // Stays alive to the end of the test, so it also watches the model while c.txt is added and
    // deleted again.
    QAbstractItemModelTester files(w->fileListTableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(namesIn(w->fileListTableView()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.bin")}));
    EXPECT_TRUE(w->fileListTableView()->model()->index(1, 0).data(Qt::ToolTipRole).toString().contains(
        pathIn(QStringLiteral("out/b.bin"))))
        << "the whole path in the tool tip";
    // Delete takes the selected rows away.
    writeFile(pathIn(QStringLiteral("out/c.txt")), "third");
    EXPECT_TRUE(drag({QStringLiteral("out/c.txt")}));
    // c.txt was added last and is the third row, index 2. After the deletion the first two must
    // remain in their order.
    w->fileListTableView()->selectRow(2);
    w->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
    EXPECT_EQ(w->fileList(), (QStringList{pathIn(QStringLiteral("out/a.txt")), pathIn(QStringLiteral("out/b.bin"))}));

    // No addressee yet: the alert, and the window stays.
    QString alerted;
    whenModal(QStringLiteral("alert"), [&](QWidget *box) {
        // Title and text are joined with a bar so that one comparison covers both. The button has
        // to be clicked in here, as the click on okButton does not return while the alert is open.
        alerted = static_cast<QMessageBox *>(box)->windowTitle() + u'|' + static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->buttons().first()->click();
    });
    w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    EXPECT_EQ(alerted, QStringLiteral("一斉送信|宛先を選択してください。"));
    EXPECT_TRUE(w->isVisible());

    // The selection offers the server members only; all of them chosen.
    QStringList offered;
    whenModal(QStringLiteral("MulticastMemberSelectionWindow"), [&](QWidget *d) {
        auto *table = d->findChild<QTableView *>(QStringLiteral("tableView"));
        QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        offered = namesIn(table);
        auto *all = d->findChild<QCheckBox *>(QStringLiteral("allCheckButton"));
        // The box for all members has three states: marking all checks it, taking one away makes
        // it partial, and marking that one again completes the set. The dialog is accepted with
        // everybody marked.
        all->click();
        EXPECT_EQ(all->checkState(), Qt::Checked);
        const QModelIndex first = table->model()->index(0, 0);
        TQUiTest::clickCheck(table, first);
        EXPECT_EQ(first.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        EXPECT_EQ(all->checkState(), Qt::PartiallyChecked) << "one unmarked: mixed";
        TQUiTest::clickCheck(table, first);
        EXPECT_EQ(all->checkState(), Qt::Checked);
        d->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    w->findChild<QPushButton *>(QStringLiteral("selectMulticastTargetButton"))->click();
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("bob-"), QStringLiteral("carol-")}));
    ASSERT_EQ(w->memberList().size(), 2);
    EXPECT_TRUE(w->destinationTextField()->text() == QStringLiteral("bob-;carol-")
                || w->destinationTextField()->text() == QStringLiteral("carol-;bob-"));
    // The dialog has to keep its marks apart from the shared member objects, or a choice made here
    // would show up wherever else those objects are used.
    for (const auto &m : TQMemberManager::findAll())
        EXPECT_FALSE(m->checked()) << "the registry's marks are left alone";

    QSignalSpy finished(w, &TQMulticastWindowController::sendingFinished);
    w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    // Hiding happens within the click, before the event loop runs again, so no waiting is needed.
    EXPECT_FALSE(w->isVisible()) << "hidden while sending";
    // Given a longer limit than the usual 15 seconds, since both files go to two members before
    // the signal comes.
    pump([&] { return finished.size() == 1; }, 60000);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(w->isVisible());
    using R = TQMulticastSender::MemberResult;
    EXPECT_EQ(w->sender()->results(), (QList<R>{R::Delivered, R::Delivered}));
    const QString notice = QStringLiteral("アリス からデータの一斉送信が行われました。受信専用ボックスを確認してください。");
    for (CliMember *m : {bob.get(), carol.get()}) {
        EXPECT_EQ(fileBytes(m->path(QStringLiteral("_RECVBOX/a.txt"))), "first file");
        EXPECT_EQ(fileBytes(m->path(QStringLiteral("_RECVBOX/b.bin"))), fileBytes(pathIn(QStringLiteral("out/b.bin"))));
        // A multicast makes no group conversation: each member has the notice in the conversation
        // between alice and that member alone.
        const QString key = m == bob.get() ? QStringLiteral("alice;bob") : QStringLiteral("alice;carol");
        EXPECT_TRUE(waitFor([&] { return keptBy(*m, key) == QStringList{notice}; })) << qPrintable(key);
        QStringList here;
        // alice's own store must hold the notice too, exactly once under each key, so that the
        // sender sees it in the conversation as well.
        for (const TQChatMsg &msg : TQChatMsgManager::findConversation(key, std::nullopt, QDateTime::currentDateTime()))
            here << msg.text;
        EXPECT_EQ(here, QStringList{notice});
    }
    // Shown again later: the files and members are still there.
    main->toolWindows()->dataMulticast();
    // The same window object is used again after its sending, which is why w is still valid and
    // its lists are unchanged.
    EXPECT_EQ(w->fileList().size(), 2);
    EXPECT_EQ(w->memberList().size(), 2);
}

// A plain TEST without the fixture: formatting needs only a text view and the reader's own id,
// which append compares with the sender to choose the colour.
TEST(ChatFormat, NamesColouredByWhoSentAndTheTextIndentedAsPlainText)
{
    QTextEdit view;
    TQChatMsg mine;
    mine.fromPersonId = QStringLiteral("alice");
    mine.fromPersonName = QStringLiteral("アリス");
    mine.text = QStringLiteral("一行目\n<b>二行目</b>");
    // Single-digit day, minute-free hour and second values show the padding: the 5th and 9 seconds
    // must come out as 05 and 09.
    mine.sendDate = QString::number(TQMisc::toWinFileTime(QDateTime(QDate(2013, 12, 5), QTime(14, 3, 9))));
    // Copied from the first message, so the two differ only in their sender. The name carries
    // markup, which must be shown as typed, just like that in the text.
    TQChatMsg theirs = mine;
    theirs.fromPersonId = QStringLiteral("bob");
    theirs.fromPersonName = QStringLiteral("<font color=red>bob</font>");
    TQChatFormat::append(&view, mine, QStringLiteral("alice"));
    TQChatFormat::append(&view, theirs, QStringLiteral("alice"));
    EXPECT_EQ(view.toPlainText(),
              QStringLiteral("アリス\n一行目\n<b>二行目</b>\n2013/12/05 14:03:09\n\n"
                             "<font color=red>bob</font>\n一行目\n<b>二行目</b>\n2013/12/05 14:03:09\n"));
    const QTextDocument *doc = view.document();
    const auto blockAt = [&](int n) { return doc->findBlockByNumber(n); };
    // Blocks count the lines of the view from 0. A message here takes five: name, two lines of
    // text, time and an empty one. The second message's name is therefore block 5.
    const QTextCharFormat name = blockAt(0).begin().fragment().charFormat();
    EXPECT_TRUE(name.font().bold());
    EXPECT_EQ(name.foreground().color(), QColor::fromRgbF(0, 0.6f, 0));
    EXPECT_DOUBLE_EQ(name.font().pointSizeF(), 11);
    EXPECT_EQ(blockAt(5).begin().fragment().charFormat().foreground().color(), QColor(Qt::blue));
    for (int line : {1, 2}) {
        EXPECT_DOUBLE_EQ(blockAt(line).blockFormat().leftMargin(), 10) << "every line of the text is indented";
        EXPECT_FALSE(blockAt(line).begin().fragment().charFormat().font().bold());
    }
    const QTextCharFormat time = blockAt(3).begin().fragment().charFormat();
    EXPECT_DOUBLE_EQ(time.font().pointSizeF(), 9);
    EXPECT_EQ(time.foreground().color(), QColor(Qt::gray));
    // The indent must end with the text: the time line is back at the left edge, like the name.
    EXPECT_DOUBLE_EQ(blockAt(3).blockFormat().leftMargin(), 0);
}

#include "messages_test.moc"
