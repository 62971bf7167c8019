// What people who live in a file manager expect of the panes, driven as
// they drive them: key presses on the real views and on the real alert and
// clash boxes, drags onto the views, the copy window, in Japanese and in
// English, against this computer's own device folder and a member serving
// on loopback. What is kept, moved or lost is checked on disk.
#include "tests/ui/uitest_support.h"
#include "boxes/boxmanager.h"
#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/usersetting.h"
#include "members/membermanager.h"
#include "tests/helpers/testmember.h"
#include "tests/support/application.h"
#include "tests/tools/cli_support.h"
#include "ui/copy/copywindow.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerclipboard.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/panewidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
using TQUiTest::pump;
using TQUiTest::whenModal;

// Reads the sort model rather than the source model, so the names come back in the order, and with
// the filtering, that the views show. An empty pane gives an empty list. Tests also use the list's
// size as the number of rows shown.
QStringList shownNames(TQExplorerViewController &pane)
{
    QStringList names;
    for (int row = 0; row < pane.sortModel()->rowCount(); ++row)
        names << pane.sortModel()->index(row, 0).data().toString();
    return names;
}

// One locale the tests run in. The name does more than label traces: it also goes into file names
// such as copied-ja.txt, which keeps the files of one pass apart from those of the next.
struct Language
{
    const char *name;
    QLocale locale;
    QString deleteTitle; // the delete question's title in it
};

// Order matters here. Some tests walk this array by index beside their own two-element arrays of
// expected texts, so Japanese has to stay at 0 and English at 1.
const Language languages[] = {
    {"ja", QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("データの削除")},
    {"en", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Delete Data")}};

// Gives a test two disks: its own device folder and that of a member running as a separate server
// on loopback. Files are written straight to disk and operated on through panes, and the outcome
// is read from disk again.
class KeysTest : public SandboxedTest
{
protected:
    // The sandbox comes first because pathIn() is used for the folders made here. The member has
    // to be running before the configuration is written, since the sharing port is only known once
    // it has started.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        drive = pathIn(QStringLiteral("own"));
        // Photos is the box that onDisk() points to for the own pane. The second box is there so
        // that row 1 exists for the tests that try to delete a box or open a box's menu.
        writeTestDrive(drive, {{QStringLiteral("Photos"), true}, {QStringLiteral("Work"), false}});
        becomeServerMember(drive);
        member = std::make_unique<CliMember>(QStringLiteral("127.0.15.2"), pathIn(QStringLiteral("member")));
        // A failed start is tried again, up to five times in all, and the loop ends at the first
        // success. Only when the fifth attempt has failed does the assertion below stop the test.
        bool up = false;
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = member->start(0);
        ASSERT_TRUE(up) << "the member did not start";
        // The port is read back from the running member because it was started with 0 instead of a
        // fixed number. This side binds to a different loopback address, so the two ends stay
        // distinct although they share the port setting.
        TQConfig::set(TQConfig::SharingPort, QString::number(member->port()));
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.15.1"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        QDir().mkpath(pathIn(QStringLiteral("scratch")));
        // The alerts are the real message boxes.
        TQFrontEnd::setInstance(&qt);
    }
    // Undoes the settings that outlive a test. The front end must be switched back before the
    // fixture goes, because qt is a field of it and the global pointer would dangle. The hook is
    // cleared for a similar reason: a test's hook captures that test's local variables.
    void TearDown() override
    {
        TQFrontEnd::setInstance(&frontEnd);
        TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
        TQCopyingWindowController::setOpenedHook({});
        member.reset();
        TQFileOperationManager::setRemoteOperations(nullptr);
        TQBoxManager::sharedManager()->reset();
        setZuvoDrivePath(QString());
        SandboxedTest::TearDown();
    }

    // The own pane (kind Own) or the member's (kind Member), shown and listed.
    std::unique_ptr<TQExplorerViewController> pane(TQExplorerViewController::Kind kind)
    {
        // The own pane takes no address, while the member's pane is told which member to list. The
        // last argument differs too, so the two panes can exist side by side in one test.
        auto p = kind == TQExplorerViewController::Own
                     ? std::make_unique<TQExplorerViewController>(kind, QString(), 0)
                     : std::make_unique<TQExplorerViewController>(kind, member->address(), 1);
        TQUiTest::watch(p->model(), p.get());
        TQUiTest::watch(p->sortModel(), p.get());
        TQUiTest::watch(p->boxBarModel(), p.get());
        p->resize(700, 480);
        p->show();
        // Both conditions are needed: a pane that has not begun to list is not loading either, but
        // it has no current folder yet. On a timeout the expectation below reports the pane's own
        // error text, and the pane is still returned.
        pump([&] { return !p->loading() && !p->currentDir().isEmpty(); }, 20000);
        EXPECT_FALSE(p->loading()) << qPrintable(p->errorText());
        return p;
    }
    // Where a name of the pane's box folder lies on disk.
    QString onDisk(TQExplorerViewController::Kind kind, const QString &name) const
    {
        // Photos and Pub are the folders the two panes are expected to open on. The name may also
        // be a path below them: Into/a.txt gives a file inside the folder Into.
        return kind == TQExplorerViewController::Own ? drive + QStringLiteral("/Photos/") + name
                                                     : member->path(QStringLiteral("Pub/") + name);
    }
    // Waits for a running load to end and returns the pane's state after the wait, so a timeout
    // gives false. It returns true at once when nothing is loading, so call it after the action
    // that starts the load.
    bool settle(TQExplorerViewController &p)
    {
        pump([&] { return !p.loading(); }, 20000);
        return !p.loading();
    }

    QString drive;
    std::unique_ptr<CliMember> member;
    // The front end that puts up real message boxes. SetUp installs it; tests that would rather
    // have alerts recorded than shown switch back to frontEnd themselves.
    TQQtFrontEnd qt{nullptr, nullptr};
};

// Presses Escape on every modal window that comes up while it lives.
class EscapeEveryQuestion
{
public:
    // A modal window blocks the code that opened it, but its nested event loop still runs timers,
    // so polling from a timer can answer it. The timer is a member of this object, so no tick can
    // reach the captured pointer after destruction.
    EscapeEveryQuestion()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The property marks a window that has been answered. Without it, a window that needs
            // longer than one 5 ms tick to close would be counted and sent Escape again.
            if (QWidget *w = QApplication::activeModalWidget(); w && !w->property("escaped").toBool()) {
                w->setProperty("escaped", true);
                ++asked;
                QTest::keyClick(w, Qt::Key_Escape);
            }
        });
        m_timer.start();
    }
    // The number of different windows seen, not of key presses. A test that expects no question
    // compares it with 0.
    int asked = 0;

private:
    QTimer m_timer;
};

// Looks a button up by role because its title changes with the language. Returns the first match,
// or null when no button has the role or the match is not a QPushButton, so callers must check.
QPushButton *buttonWithRole(QMessageBox *box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton *b : box->buttons())
        if (box->buttonRole(b) == role)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}
} // namespace

// Delete and Shift+Delete on a selected file ask first; Escape, Return
// (the default button) and the close box all keep the file, in both
// languages and on both disks; only the delete button deletes.
TEST_F(KeysTest, EveryWayOutOfTheDeleteQuestionButItsButtonKeepsTheFile)
{
    // The ways of leaving the question without choosing its delete button. The first two open it
    // with plain Delete and the last with Shift+Delete, so both shortcuts are exercised.
    const struct
    {
        const char *name;
        Qt::KeyboardModifiers keys;
        std::function<void(QMessageBox *)> answer;
    } ways[] = {
        {"Escape", Qt::NoModifier, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"Return", Qt::NoModifier, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }},
        {"close box", Qt::ShiftModifier, [](QMessageBox *box) { box->close(); }},
    };
    for (const Language &language : languages) {
        TQTranslation::install(language.locale);
        for (const auto kind : {TQExplorerViewController::Own, TQExplorerViewController::Member}) {
            SCOPED_TRACE(std::string(language.name) + (kind == TQExplorerViewController::Own ? " own" : " member"));
            // Written before the pane is made, so that its first listing already has the file. It
            // has to be written anew for each language and disk, because the pass before ended by
            // really deleting it.
            writeFile(onDisk(kind, QStringLiteral("keep.txt")), "kept");
            auto p = pane(kind);
            ASSERT_TRUE(shownNames(*p).contains(QStringLiteral("keep.txt")));
            for (const auto &way : ways) {
                SCOPED_TRACE(way.name);
                p->selectNames({QStringLiteral("keep.txt")});
                QString title;
                // The handler is registered before the key press because the press does not return
                // while the alert is open. It runs inside the alert's event loop, and the title is
                // copied out there, while the box still exists.
                whenModal(QStringLiteral("alert"), [&](QWidget *w) {
                    auto *box = qobject_cast<QMessageBox *>(w);
                    ASSERT_NE(box, nullptr);
                    title = box->windowTitle();
                    way.answer(box);
                });
                p->listView()->setFocus();
                QTest::keyClick(p->listView(), Qt::Key_Delete, way.keys);
                // The title stays empty if no alert came up. Without this check the test would
                // also pass when the key did nothing at all, since the file would be kept then
                // too.
                EXPECT_EQ(title, language.deleteTitle) << "the question was asked";
                ASSERT_TRUE(settle(*p));
                EXPECT_TRUE(QFile::exists(onDisk(kind, QStringLiteral("keep.txt"))));
            }
            if (kind == TQExplorerViewController::Own) {
                // The box delete question backs out the same way.
                const QString box = p->boxes().at(1).name();
                whenModal(QStringLiteral("alert"), [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
                // Row 1 is checked in two ways afterwards: the box list still has the same name
                // there, and the box's folder is still on the disk.
                p->deleteBox(1);
                EXPECT_EQ(p->boxes().at(1).name(), box);
                EXPECT_TRUE(QFileInfo(drive + u'/' + box).isDir());
            }
            // The destructive button, and only it, deletes.
            p->selectNames({QStringLiteral("keep.txt")});
            // Finds the button by its role, so the same code works in both languages. If the role
            // is missing, the box is closed after the failure is noted, because the key press
            // below would otherwise stay blocked in the open alert.
            whenModal(QStringLiteral("alert"), [](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QPushButton *destroy = buttonWithRole(box, QMessageBox::DestructiveRole);
                if (!destroy) {
                    ADD_FAILURE() << "the delete button has no destructive role";
                    box->close();
                    return;
                }
                // Return presses the default button and Escape the escape button, so the
                // destructive one must be neither. This checks the cause directly, where the loop
                // above checked only the effect.
                EXPECT_NE(box->defaultButton(), destroy);
                EXPECT_NE(box->escapeButton(), destroy);
                destroy->click();
            });
            QTest::keyClick(p->listView(), Qt::Key_Delete);
            ASSERT_TRUE(settle(*p));
            EXPECT_FALSE(QFile::exists(onDisk(kind, QStringLiteral("keep.txt"))));
        }
    }
}

// Backspace goes back in the pane's history and asks nothing; in the icon
// view too. Backspace then Escape once deleted a member's file.
TEST_F(KeysTest, BackspaceGoesBackAndNeverAsksToDelete)
{
    for (const Language &language : languages) {
        TQTranslation::install(language.locale);
        SCOPED_TRACE(language.name);
        writeFile(member->path(QStringLiteral("Pub/Inner/file.txt")), "x");
        auto p = pane(TQExplorerViewController::Member);
        const QString top = p->currentDir();
        // Opening the subfolder leaves the top folder behind it in the pane's history. Without
        // that step Backspace would have nowhere to go back to.
        p->openDir(top + QStringLiteral("/Inner"));
        ASSERT_TRUE(settle(*p));
        EscapeEveryQuestion questions;
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(p->listView()),
                                        static_cast<QAbstractItemView *>(p->iconView())}) {
            // The list view's pass ended in the top folder, so the icon view's pass first goes
            // forward again to Inner. Both passes thus start from the same folder with the same
            // history behind them.
            if (view == p->iconView()) {
                p->changeViewToIcon();
                p->moveNext();
                ASSERT_TRUE(settle(*p));
            }
            ASSERT_EQ(p->currentDir(), top + QStringLiteral("/Inner"));
            // A file is selected on purpose: if Backspace were still taken for a delete key, it
            // would find something to ask about and the question counter would show it.
            p->selectNames({QStringLiteral("file.txt")});
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Backspace);
            ASSERT_TRUE(settle(*p));
            EXPECT_EQ(p->currentDir(), top);
            // The top folder is also the parent of Inner, so the folder alone cannot tell going
            // back from going up. An entry to go forward to shows that the history was used.
            EXPECT_TRUE(p->canNext());
        }
        EXPECT_EQ(questions.asked, 0) << "Backspace asked a question";
        EXPECT_TRUE(QFile::exists(member->path(QStringLiteral("Pub/Inner/file.txt"))));
    }
}

// F2 offers a file's name without its extension, as file managers do, so
// that typing a new name keeps the type; a folder's name is offered whole.
// The renamed item stays the one selected under its new name.
TEST_F(KeysTest, RenamingWithF2KeepsTheExtensionAndTheItemSelected)
{
    // One rename: the item as it is created, whether it is a folder, and the full name expected on
    // disk afterwards. Only "new" is typed, so anything else in the expected name must have been
    // left unselected by the editor.
    struct Case
    {
        const char *name;
        bool folder;
        const char *renamed; // after typing "new" over the selection
    };
    // In backup.tar.gz only "backup" is replaced, which leaves new.tar.gz. In v1.2 draft.txt the
    // dot of the version does not start an extension, so the result is new.txt. The leading dot of
    // .profile does not start one either, and the dot in the folder's name is ignored.
    const Case cases[] = {
        {"summer.jpg", false, "new.jpg"},     {"backup.tar.gz", false, "new.tar.gz"},
        {"notes", false, "new"},              {".profile", false, "new"},
        {"v1.2 draft.txt", false, "new.txt"}, {"Album.2024", true, "new"},
    };
    for (const auto kind : {TQExplorerViewController::Own, TQExplorerViewController::Member}) {
        SCOPED_TRACE(kind == TQExplorerViewController::Own ? "this computer" : "a member");
        for (const bool icons : {false, true}) {
            SCOPED_TRACE(icons ? "icon view" : "list view");
            for (const Case &c : cases) {
                SCOPED_TRACE(c.name);
                const QString from = onDisk(kind, QString::fromUtf8(c.name));
                const QString to = onDisk(kind, QString::fromUtf8(c.renamed));
                if (c.folder)
                    ASSERT_TRUE(QDir().mkpath(from));
                else
                    writeFile(from, "x");
                auto p = pane(kind);
                if (icons)
                    p->changeViewToIcon();
                QAbstractItemView *view = icons ? static_cast<QAbstractItemView *>(p->iconView())
                                                : static_cast<QAbstractItemView *>(p->listView());
                p->selectNames({QString::fromUtf8(c.name)}, true);
                ASSERT_TRUE(view->selectionModel()->hasSelection());
                view->setFocus();
                QTest::keyClick(view, Qt::Key_F2);
                QLineEdit *editor = nullptr;
                // The editor is created as a descendant of the view once the key has been handled,
                // so it is searched for until it is visible. The pointer is set again on each try
                // and is used only after this has succeeded.
                ASSERT_TRUE(pump([&] {
                    editor = view->findChild<QLineEdit *>();
                    return editor && editor->isVisible();
                })) << "F2 opened no name editor";
                // Typing replaces whatever is selected at that moment. Events still queued when
                // the editor appears are handled first, so that the selection is final before the
                // first key arrives.
                QCoreApplication::processEvents();
                QTest::keyClicks(editor, QStringLiteral("new"));
                QTest::keyClick(editor, Qt::Key_Return);
                // Waits for both halves of the rename. The new name alone could also mean a copy,
                // and the missing old name alone could mean that the item was lost.
                ASSERT_TRUE(pump([&] { return QFileInfo::exists(to) && !QFileInfo::exists(from); }, 20000))
                    << "not renamed to " << c.renamed;
                // The listing changes after the rename, so the selection is polled too. The
                // current index must be on the same row as the selection, because keyboard
                // movement continues from the current index and not from the selection.
                ASSERT_TRUE(pump([&] {
                    const QModelIndexList rows = view->selectionModel()->selectedRows();
                    return rows.size() == 1 && rows.first().data().toString() == QString::fromUtf8(c.renamed)
                           && view->currentIndex().row() == rows.first().row();
                }, 20000)) << "the renamed item is not the one selected";
                // The pane is closed before its item is removed. The removal matters for the next
                // case: notes, .profile and Album.2024 all end up as "new", and a leftover would
                // stand in the way of the following rename.
                p.reset();
                if (c.folder)
                    QDir(to).removeRecursively();
                else
                    QFile::remove(to);
            }
        }
    }
}

// The alerts the core asks with several buttons: Escape and the close box
// give the answer that backs out, Return never presses a destructive
// button, whatever language the titles are in.
TEST_F(KeysTest, AlertsBackOutByRoleInEveryLanguage)
{
    // An alert with the two answers expected of it: backOut for both Escape and the close box, and
    // onReturn for the Return key.
    struct Case
    {
        const char *name;
        TQAlertRequest request;
        TQAlertAnswer backOut;
        TQAlertAnswer onReturn;
    };
    // Builds a request in which a button's position (default, alternate, other) and its role are
    // set independently, since the answer names the position while the keys must follow the role.
    // Without a third title the other button stays empty.
    auto ask = [](QString def, TQAlertRequest::Role defRole, QString alt, TQAlertRequest::Role altRole,
                  QString other = {}, TQAlertRequest::Role otherRole = TQAlertRequest::Reject) {
        TQAlertRequest r;
        r.title = QStringLiteral("ヴェルモラ");
        r.message = QStringLiteral("x");
        r.defaultButton = def;
        r.defaultRole = defRole;
        r.alternateButton = alt;
        r.alternateRole = altRole;
        r.otherButton = other;
        r.otherRole = otherRole;
        return r;
    };
    using R = TQAlertRequest;
    // In the delete case the default button is the one that rejects, so Escape and Return both
    // give Default. In the network case the first two buttons both accept and only the third
    // rejects, so Escape gives Other while Return still gives Default.
    const Case cases[] = {
        {"delete", ask(QStringLiteral("キャンセル"), R::Reject, QStringLiteral("削除"), R::Destructive),
         TQAlertAnswer::Default, TQAlertAnswer::Default},
        {"format", ask(QStringLiteral("いいえ"), R::Reject, QStringLiteral("はい"), R::Destructive),
         TQAlertAnswer::Default, TQAlertAnswer::Default},
        // A destructive default is never what Return presses.
        {"destructive first", ask(QStringLiteral("削除"), R::Destructive, QStringLiteral("キャンセル"), R::Reject),
         TQAlertAnswer::Alternate, TQAlertAnswer::Alternate},
        {"network", ask(QStringLiteral("そのまま待機"), R::Accept, QStringLiteral("ネットワーク再構築"), R::Accept,
                        QStringLiteral("キャンセル")),
         TQAlertAnswer::Other, TQAlertAnswer::Default},
        {"resend", TQQtFrontEnd::chatResendAlert({QStringLiteral("Suzuki")}), TQAlertAnswer::Alternate,
         TQAlertAnswer::Default},
    };
    for (const Language &language : languages) {
        TQTranslation::install(language.locale);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(language.name) + ' ' + c.name);
            const std::function<void(QMessageBox *)> closers[] = {
                [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); },
                [](QMessageBox *box) { box->close(); },
            };
            for (const auto &close : closers) {
                // A handler is registered before each call because alert() returns only after the
                // box has been answered. Every alert is therefore asked three times per language:
                // twice to back out and once for Return.
                whenModal(QStringLiteral("alert"), [&](QWidget *w) { close(qobject_cast<QMessageBox *>(w)); });
                EXPECT_EQ(qt.alert(c.request), c.backOut);
            }
            whenModal(QStringLiteral("alert"), [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
            EXPECT_EQ(qt.alert(c.request), c.onReturn);
        }
    }
}

namespace {
// Builds a member that is online, with its address used as its id as well. The address must be
// that of the running member if the window's pane is to list anything.
std::shared_ptr<TQMemberInfo> memberInfo(const QString &name, const QString &ip)
{
    auto m = std::make_shared<TQMemberInfo>();
    m->setMemberId(ip);
    m->setMemberName(name);
    m->setMemberIp(ip);
    m->setTabColor(1);
    m->setOnline(true);
    return m;
}

// The main window with the own pane and the member's side by side.
class WindowKeysTest : public KeysTest
{
protected:
    // These settings are in place before the main window is created, which happens later in
    // openWindow(). They present the process as a server that is initialised and no longer
    // connecting.
    void SetUp() override
    {
        KeysTest::SetUp();
        TQGlobalData *g = TQGlobalData::sharedManager();
        g->setSoftType(TQSoftType::Server);
        g->setInitialized(true);
        g->setConnecting(false);
        TQUserSetting::setUserName(QStringLiteral("山田"));
    }
    // The window goes first, because its panes still refer to the member and the front end that
    // the base class takes down.
    void TearDown() override
    {
        main.reset();
        KeysTest::TearDown();
    }
    // Not part of SetUp, because tests first install a language and write the files that the first
    // listing should contain. The member is announced before the tab count is raised to two, so
    // that there is a member for the second pane to show.
    void openWindow()
    {
        main = std::make_unique<TQMainWindowController>();
        main->resize(1200, 700);
        main->initialize();
        main->show();
        QApplication::setActiveWindow(main.get());
        main->onMemberUpdate({memberInfo(QStringLiteral("Suzuki"), member->address())});
        main->changeTabCount(2);
        // The order inside the condition matters: own() dereferences the first pane, so it is
        // evaluated only once the count is known to be two.
        pump([&] { return main->panes().size() == 2 && ready(own()) && ready(theirs()); }, 20000);
        ASSERT_EQ(main->panes().size(), 2);
        ASSERT_TRUE(ready(own()) && ready(theirs()));
    }
    // Accepts null and answers false for it, so it can be polled with theirs() while the second
    // pane does not exist yet.
    static bool ready(TQExplorerViewController *p) { return p && !p->loading() && !p->currentDir().isEmpty(); }
    // The own pane is the first one. This needs an open window with at least one pane; theirs() is
    // more lenient and gives null when there is no second pane.
    TQExplorerViewController *own() const { return main->panes().value(0)->explorer(); }
    TQExplorerViewController *theirs() const
    {
        return main->panes().size() > 1 ? main->panes()[1]->explorer() : nullptr;
    }
    // Keys go where a user's would: to the focused view of the window.
    QAbstractItemView *focusView(TQExplorerViewController *p)
    {
        QAbstractItemView *view = p->isListViewMode() ? static_cast<QAbstractItemView *>(p->listView())
                                                      : static_cast<QAbstractItemView *>(p->iconView());
        // As a click would: the window comes to the front (a copy window
        // that closed may have taken it), the view takes the focus.
        QApplication::setActiveWindow(main.get());
        // The wait that follows looks at the window's idea of the focused pane and not just at
        // Qt's focus widget, because commands are directed by the former.
        view->setFocus(Qt::MouseFocusReason);
        pump([&] { return main->focusedExplorer() == p; }, 2000);
        EXPECT_EQ(main->focusedExplorer(), p);
        return view;
    }
    // Moves the focus to the given pane before sending the key, whichever pane had it. It is
    // therefore the wrong helper for a key that must go to wherever the focus already is.
    void press(TQExplorerViewController *p, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(focusView(p), Qt::Key(key), mods);
    }
    std::unique_ptr<TQMainWindowController> main;
};
} // namespace

// Ctrl+C, Ctrl+X and Ctrl+V in a view do what the Edit menu does: the
// records (with the desktop's formats for this computer's files) go on the
// clipboard, a paste copies them, a paste of cut items moves them.
TEST_F(WindowKeysTest, ClipboardKeysInTheViewsCopyCutAndPasteFiles)
{
    for (const Language &language : languages) {
        TQTranslation::install(language.locale);
        SCOPED_TRACE(language.name);
        // The language is part of both names, as in copied-ja.txt and moved-en.txt. The files
        // pasted in the first pass stay on the disks, and equal names would raise the clash
        // question in the second.
        const QString name = QStringLiteral("copied-%1.txt").arg(QLatin1String(language.name));
        const QString moved = QStringLiteral("moved-%1.txt").arg(QLatin1String(language.name));
        writeFile(drive + QStringLiteral("/Photos/") + name, "local bytes");
        writeFile(member->path(QStringLiteral("Pub/") + moved), "member bytes");
        openWindow();

        // Copy in the own pane's list view: records, URLs and the GNOME list.
        own()->selectNames({name});
        press(own(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData *clip = QApplication::clipboard()->mimeData();
        // Three formats are checked in turn: the program's own records, the plain URLs, and the
        // list that GNOME's file manager reads, whose first line says whether the files are copied
        // or cut.
        ASSERT_TRUE(clip->hasFormat(TQFileSystemItem::pasteboardType()));
        const QUrl url = QUrl::fromLocalFile(drive + QStringLiteral("/Photos/") + name);
        EXPECT_EQ(clip->urls(), QList<QUrl>{url});
        EXPECT_EQ(clip->data(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + url.toEncoded());
        // Qt's item views answer the copy key themselves by putting the current cell's text on the
        // clipboard. Finding just the name there would mean the view had handled the key instead
        // of the pane.
        EXPECT_FALSE(clip->hasText() && clip->text() == name) << "the name alone as text";
        // Paste in the member's icon view.
        theirs()->changeViewToIcon();
        press(theirs(), Qt::Key_V, Qt::ControlModifier);
        pump([&] { return QFile::exists(member->path(QStringLiteral("Pub/") + name)); }, 20000);
        EXPECT_EQ(fileBytes(member->path(QStringLiteral("Pub/") + name)), QByteArray("local bytes"));
        EXPECT_TRUE(QFile::exists(drive + QStringLiteral("/Photos/") + name)) << "a copy leaves the original";

        // Cut in the member's view, paste in the own pane: the file moves.
        pump([&] { return !theirs()->loading(); });
        // Selected only after the pane has stopped loading, since the paste before this changed
        // the folder it shows.
        theirs()->selectNames({moved});
        press(theirs(), Qt::Key_X, Qt::ControlModifier);
        ASSERT_TRUE(TQExplorerClipboard::isCut(QApplication::clipboard()->mimeData()));
        EXPECT_TRUE(QFile::exists(member->path(QStringLiteral("Pub/") + moved))) << "cut alone moves nothing";
        press(own(), Qt::Key_V, Qt::ControlModifier);
        // The source disappearing is taken as the end of the move, so the wait is on that and the
        // bytes at the destination are compared afterwards.
        pump([&] { return !QFile::exists(member->path(QStringLiteral("Pub/") + moved)); }, 20000);
        EXPECT_EQ(fileBytes(drive + QStringLiteral("/Photos/") + moved), QByteArray("member bytes"));
        EXPECT_FALSE(QFile::exists(member->path(QStringLiteral("Pub/") + moved)));
        const QMimeData *after = QApplication::clipboard()->mimeData();
        // A clipboard without any data is as good as one that holds something else, hence the null
        // check before the format is looked at.
        EXPECT_FALSE(after && after->hasFormat(TQFileSystemItem::pasteboardType()))
            << "moved items are no longer on the clipboard";
        // The Edit menu's Cut does the same in a view.
        pump([&] { return ready(own()) && shownNames(*own()).contains(moved); });
        own()->selectNames({moved});
        focusView(own());
        // Focus and selection have just changed, so the actions are validated again before one is
        // triggered from code, where no menu is opened first.
        main->validateAll();
        main->action(TQAction::Cut)->trigger();
        const QMimeData *cut = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(cut && TQExplorerClipboard::isCut(cut));
        EXPECT_TRUE(cut->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("cut\n"));
        // The window is closed inside the loop so that the next pass builds a new one under the
        // other language.
        main.reset();
    }
}

// Return opens (a folder here), Alt+Left/Right/Up go back, forward and up,
// F5 shows what changed, Ctrl+F goes to the search field, Ctrl+A and
// Invert selection select in both views.
TEST_F(WindowKeysTest, NavigationAndSelectionKeysInBothViews)
{
    writeFile(member->path(QStringLiteral("Pub/Inner/deep.txt")), "d");
    writeFile(member->path(QStringLiteral("Pub/one.txt")), "1");
    writeFile(member->path(QStringLiteral("Pub/two.txt")), "2");
    for (const Language &language : languages) {
        TQTranslation::install(language.locale);
        openWindow();
        TQExplorerViewController *p = theirs();
        for (bool icons : {false, true}) {
            SCOPED_TRACE(std::string(language.name) + (icons ? " icons" : " list"));
            icons ? p->changeViewToIcon() : p->changeViewToList();
            // The steps below form a closed path: Return goes into Inner, Alt+Left back to the
            // top, Alt+Right into Inner again and Alt+Up to the top. The icon view's pass
            // therefore starts from the same folder as the list view's.
            const QString top = p->currentDir();
            p->selectNames({QStringLiteral("Inner")});
            press(p, Qt::Key_Return);
            // The result of the wait is not tested here. On a timeout the comparison below fails
            // instead and prints the folder the pane really is in.
            pump([&] { return ready(p) && p->currentDir() == top + QStringLiteral("/Inner"); });
            EXPECT_EQ(p->currentDir(), top + QStringLiteral("/Inner"));
            press(p, Qt::Key_Left, Qt::AltModifier);
            pump([&] { return ready(p) && p->currentDir() == top; });
            EXPECT_EQ(p->currentDir(), top);
            press(p, Qt::Key_Right, Qt::AltModifier);
            pump([&] { return ready(p) && p->currentDir() == top + QStringLiteral("/Inner"); });
            EXPECT_EQ(p->currentDir(), top + QStringLiteral("/Inner"));
            press(p, Qt::Key_Up, Qt::AltModifier);
            pump([&] { return ready(p) && p->currentDir() == top; });
            ASSERT_EQ(p->currentDir(), top);

            // The name differs in each pass, for instance fresh-ja-0.txt for the list and
            // fresh-ja-1.txt for the icons. A file left by an earlier pass can thus never satisfy
            // the check for the new one.
            const QString fresh = QStringLiteral("fresh-%1-%2.txt").arg(QLatin1String(language.name)).arg(icons);
            writeFile(member->path(QStringLiteral("Pub/") + fresh), "f");
            press(p, Qt::Key_F5);
            pump([&] { return ready(p) && shownNames(*p).contains(fresh); });
            EXPECT_TRUE(shownNames(*p).contains(fresh));

            // Counted now instead of written as a constant, because each pass adds another fresh
            // file to the same folder.
            const int rows = int(shownNames(*p).size());
            press(p, Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(p->selectedFileList().size(), rows);
            p->selectNames({QStringLiteral("one.txt")});
            // Starts from exactly one selected item, so the inverted selection must hold one item
            // less than the rows counted above, with one.txt missing and two.txt present.
            main->action(TQAction::SwitchSelection)->trigger();
            QStringList inverted;
            for (const auto &item : p->selectedFileList())
                inverted << item->relativePath();
            EXPECT_EQ(inverted.size(), rows - 1);
            EXPECT_FALSE(inverted.contains(QStringLiteral("one.txt")));
            EXPECT_TRUE(inverted.contains(QStringLiteral("two.txt")));

            press(p, Qt::Key_F, Qt::ControlModifier);
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(p->searchField()));
        }
        main.reset();
    }
}

// Ctrl+PgDown and Ctrl+PgUp, and the last and first tab entries, move the
// focus between the tabs; the box bar's New button asks for a new box.
TEST_F(WindowKeysTest, TabKeysMoveBetweenPanesAndTheNewButtonAsksForABox)
{
    for (const Language &language : languages) {
        TQTranslation::install(language.locale);
        SCOPED_TRACE(language.name);
        openWindow();
        press(own(), Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(main->focusedExplorer(), theirs());
        // Sent to the widget that has the focus and not through press(), which would move the
        // focus itself and hide whether the previous key had moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(main->focusedExplorer(), own());
        main->action(TQAction::NaviToLast)->trigger();
        EXPECT_EQ(main->focusedExplorer(), theirs());
        main->action(TQAction::NaviToFirst)->trigger();
        EXPECT_EQ(main->focusedExplorer(), own());

        auto *newBox = own()->findChild<QToolButton *>(QStringLiteral("createNewBoxButton"));
        ASSERT_NE(newBox, nullptr);
        EXPECT_EQ(newBox->text(), TQTranslation::language() == u"en" ? QStringLiteral("New") : QStringLiteral("新規作成"));
        QString shown;
        // The window is answered with its Cancel button, so no box is created and the second
        // language finds the same boxes. Its object name is noted first, as proof that this window
        // came up.
        whenModal(QStringLiteral("NewBoxCreationWindow"), [&](QWidget *w) {
            shown = w->objectName();
            if (auto *cancel = w->findChild<QPushButton *>(QStringLiteral("cancelButton")))
                cancel->click();
        });
        newBox->click();
        // Covers the case that the click returns before the window has been shown and answered. If
        // the handler has already run, the wait ends at once.
        pump([&] { return !shown.isEmpty(); });
        EXPECT_EQ(shown, QStringLiteral("NewBoxCreationWindow"));
        main.reset();
    }
}

// The panes' context menus offer the window's own actions of the commands
// (the menu bar's, the toolbar's, the shortcuts'), enabled by the menus'
// rules for the pane clicked, whichever pane has the focus; a command
// chosen there acts on the pane clicked. The box rows' entries are the
// pane's own.
TEST_F(WindowKeysTest, ContextMenusOfferTheWindowsActionsForThePaneClicked)
{
    using A = TQAction;
    writeFile(member->path(QStringLiteral("Pub/theirs.txt")), "member bytes");
    writeFile(drive + QStringLiteral("/Photos/mine.txt"), "mine");
    openWindow();
    // Where the right click lands: on a file's row in the list, on the list's empty part, or on a
    // row of the box bar. Only the last one uses boxRow.
    enum Where { FileRow, EmptySpace, BoxRow };
    // The commands are those shared with the window and the other entries are the pane's own,
    // compared by text. Both lists are compared in menu order, so moving an entry in the menu
    // means moving it here. No language is installed in this test, and the own entries are
    // expected in Japanese.
    const struct
    {
        const char *what;
        bool theirs;
        Where where;
        int boxRow;
        QList<A> commands;
        QStringList ownEntries;
    } cases[] = {
        {"a file of the member's pane", true, FileRow, 0,
         {A::Open, A::OpenByApplication, A::GetInfo, A::Rename, A::CreateNewAlias, A::Copy, A::MoveToTrush}, {}},
        {"empty space of the own pane", false, EmptySpace, 0,
         {A::CreateNewFolder, A::Paste, A::PasteAlias, A::RefreshSelectedTab}, {}},
        {"a catalogue box of the own pane", false, BoxRow, 1, {A::CreateNewBox, A::ChangeTabOrder, A::RefreshSelectedTab},
         {QStringLiteral("公開する"), QStringLiteral("公開しない"), QStringLiteral("開く"), QStringLiteral("名前を変更"),
          QStringLiteral("削除")}},
        {"a box of the member's pane", true, BoxRow, 0, {A::ChangeTabOrder, A::RefreshSelectedTab}, {QStringLiteral("開く")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TQExplorerViewController *clicked = c.theirs ? theirs() : own();
        // The focus is put on the pane that is not clicked. If both were the same pane, a menu
        // that wrongly acted on the focused one would go unnoticed.
        focusView(c.theirs ? own() : theirs()); // the other pane has the focus
        QAbstractItemView *view = c.where == BoxRow ? static_cast<QAbstractItemView *>(clicked->boxBar())
                                                    : static_cast<QAbstractItemView *>(clicked->listView());
        // The default spot is 8 pixels in from the lower left corner, below the few rows of the
        // list. For a click on a row it is replaced by the centre of that row.
        QPoint at = view->viewport()->rect().bottomLeft() + QPoint(8, -8);
        if (c.where != EmptySpace) {
            const QModelIndex row = c.where == BoxRow
                                        ? view->model()->index(c.boxRow, 0)
                                        : view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                               QStringLiteral("theirs.txt"), 1, Qt::MatchExactly).value(0);
            ASSERT_TRUE(row.isValid());
            at = view->visualRect(row).center();
        }
        // Emptied before each case, so the records found at the end can only come from this menu's
        // Copy.
        QApplication::clipboard()->clear();
        QList<A> commands;
        QStringList ownEntries;
        bool shown = false;
        QTimer poll;
        poll.setInterval(5);
        // The menu keeps sendEvent() below from returning while it is open, so it is inspected
        // from a timer. The flag lets the inspection run once, even if another tick comes before
        // the menu has gone.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || shown)
                return;
            shown = true;
            QAction *copy = nullptr;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const A command = a->data().value<A>();
                // An entry counts as the window's own only if it is the very same QAction object
                // that the window holds for that command. An entry with an equal title but an
                // object of its own lands in the other list.
                if (a->data().isValid() && main->action(command) == a) {
                    commands << command;
                    // Compared while the menu is open, because the state then is the one for the
                    // pane clicked. Later the commands belong to the focused pane again.
                    EXPECT_EQ(a->isEnabled(), TQMenuValidation::validate(command, main->uiState()))
                        << qPrintable(TQMenuValidation::selector(command));
                    if (command == A::Copy)
                        copy = a;
                } else {
                    ownEntries << a->text();
                }
            }
            // Copy is triggered with the menu still open and the focus on the other pane, so it
            // shows which pane a chosen command reaches. Of the cases above only the file row
            // offers it.
            if (copy) {
                EXPECT_TRUE(copy->isEnabled()) << "the file clicked is acted on";
                copy->activate(QAction::Trigger);
            }
            menu->close();
        });
        poll.start();
        const QPoint global = view->viewport()->mapToGlobal(at);
        // The event is sent to the pane and not to the view's viewport, so the point is translated
        // into the pane's coordinates. The global position names the same spot on the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, clicked->mapFromGlobal(global), global);
        QApplication::sendEvent(clicked, &event);
        poll.stop();
        ASSERT_TRUE(shown) << "no menu came up";
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(ownEntries, c.ownEntries);
        if (c.commands.contains(A::Copy)) {
            const QMimeData *clip = QApplication::clipboard()->mimeData();
            ASSERT_TRUE(clip->hasFormat(TQFileSystemItem::pasteboardType())) << "the copy reached the pane clicked";
            EXPECT_TRUE(clip->data(TQFileSystemItem::pasteboardType()).contains("theirs.txt"));
        }
    }
    // Once the menu has gone, the commands go to the focused pane again.
    main->validateAll();
    EXPECT_EQ(main->commandPane(), main->focusedPane());
}

// A drop onto a folder's row (list) or icon goes into that folder, on this
// computer and on a member, with the row highlighted while the drag
// hovers; onto a file it is refused; onto empty space it goes into the
// folder shown.
TEST_F(KeysTest, DropsGoIntoTheFolderUnderThePointerWithItHighlighted)
{
    // This front end records alerts, and the record must still be empty at the end. A drop that
    // led to a clash or an error would show up there.
    TQFrontEnd::setInstance(&frontEnd); // no questions expected
    // Runs on through both disks and both views, giving dropped-1.txt to dropped-4.txt. No drop
    // meets a file of the same name from an earlier pass.
    int n = 0;
    for (const auto kind : {TQExplorerViewController::Own, TQExplorerViewController::Member}) {
        writeFile(onDisk(kind, QStringLiteral("Into/inside.txt")), "i");
        writeFile(onDisk(kind, QStringLiteral("a.txt")), "a");
        auto p = pane(kind);
        for (bool icons : {false, true}) {
            SCOPED_TRACE(std::string(kind == TQExplorerViewController::Own ? "own" : "member") + (icons ? " icons" : " list"));
            icons ? p->changeViewToIcon() : p->changeViewToList();
            QAbstractItemView *view = icons ? static_cast<QAbstractItemView *>(p->iconView())
                                            : static_cast<QAbstractItemView *>(p->listView());
            // Looks a row up by its name each time, because rows move as files arrive. An unknown
            // name gives an invalid index, whose rectangle in the view is empty.
            auto indexOf = [&](const QString &name) {
                for (int row = 0; row < p->sortModel()->rowCount(); ++row)
                    if (p->sortModel()->index(row, 0).data().toString() == name)
                        return p->sortModel()->index(row, 0);
                return QModelIndex();
            };
            // The listing can be complete before the view has laid its items out. The points for
            // the drag are taken from item rectangles, so the folder must first have a place
            // inside the visible area.
            TQUiTest::waitUntil("the folder's place in the view", [&] {
                const QRect at = view->visualRect(indexOf(QStringLiteral("Into")));
                return !at.isEmpty() && view->viewport()->rect().contains(at.center());
            });
            auto dropTarget = [&] { return icons ? p->iconView()->dropTarget() : p->listView()->dropTarget(); };
            // Another application's file, dragged in.
            const QString name = QStringLiteral("dropped-%1.txt").arg(++n);
            const QString source = pathIn(QStringLiteral("outside/") + name);
            writeFile(source, "dropped");
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(source)});
            // Sends the enter event before the move, the order in which Qt delivers a drag, and
            // reports whether the move was accepted. The events go to the viewport, which is where
            // item views receive drags.
            auto hover = [&](const QPoint &at) {
                QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view->viewport(), &enter);
                QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view->viewport(), &move);
                return move.isAccepted();
            };
            auto drop = [&](const QPoint &at) {
                QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
                // The drag offers both copying and moving. The action is set to copy explicitly,
                // so the result does not depend on which one the event would carry by itself.
                event.setDropAction(Qt::CopyAction);
                QApplication::sendEvent(view->viewport(), &event);
            };
            const QPoint onFolder = view->visualRect(indexOf(QStringLiteral("Into"))).center();
            const QPoint onFile = view->visualRect(indexOf(QStringLiteral("a.txt"))).center();
            // The file is tried first, while nothing has been highlighted yet, and the folder
            // after it. The assertion on the folder guards the drop, which would mean little if
            // the hover had been refused.
            EXPECT_FALSE(hover(onFile)) << "onto a file";
            EXPECT_FALSE(dropTarget().isValid());
            ASSERT_TRUE(hover(onFolder)) << "onto a folder";
            EXPECT_EQ(dropTarget().data().toString(), QStringLiteral("Into")) << "the folder is highlighted";
            drop(onFolder);
            EXPECT_FALSE(dropTarget().isValid()) << "the highlight goes with the drop";
            pump([&] { return QFile::exists(onDisk(kind, QStringLiteral("Into/") + name)); }, 20000);
            EXPECT_EQ(fileBytes(onDisk(kind, QStringLiteral("Into/") + name)), QByteArray("dropped"));
            // Together with the bytes found inside Into, this shows that the file went into the
            // folder alone and not into the one shown as well.
            EXPECT_FALSE(QFile::exists(onDisk(kind, name)));
            ASSERT_TRUE(settle(*p));

            // Empty space: the folder shown.
            const QPoint empty(view->viewport()->width() - 5, view->viewport()->height() - 5);
            // Makes sure that the point near the lower right corner really is empty. If items ever
            // filled the view that far, the drop would test something else without notice.
            ASSERT_FALSE(view->indexAt(empty).isValid());
            ASSERT_TRUE(hover(empty));
            EXPECT_FALSE(dropTarget().isValid());
            // The same source file is dropped a second time. That raises no clash, because the
            // first drop went into Into and the folder shown does not have the name yet.
            drop(empty);
            pump([&] { return QFile::exists(onDisk(kind, name)); }, 20000);
            EXPECT_EQ(fileBytes(onDisk(kind, name)), QByteArray("dropped"));
            ASSERT_TRUE(settle(*p));
        }
    }
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
}

// The clash question names what is running and offers Skip beside Replace,
// Keep both and Cancel; Skip leaves both files as they were, Escape stops
// the move with nothing moved.
TEST_F(KeysTest, ClashQuestionsNameTheOperationAndSkipKeepsBoth)
{
    // Expected texts by language, read with the same index as the languages array, so the rows
    // must keep its order. The button titles are listed in the order in which the handler collects
    // them.
    const struct
    {
        const char *language;
        QString copying;
        QString moving;
        QStringList buttons; // Cancel, Skip, Keep both, Replace
    } texts[] = {
        {"ja", QStringLiteral("現在コピー中の項目"), QStringLiteral("現在移動中の項目"),
         {QStringLiteral("キャンセル"), QStringLiteral("スキップ"), QStringLiteral("両方とも残す"), QStringLiteral("置き換える")}},
        {"en", QStringLiteral("the one you are copying"), QStringLiteral("the one you are moving"),
         {QStringLiteral("Cancel"), QStringLiteral("Skip"), QStringLiteral("Keep Both"), QStringLiteral("Replace")}},
    };
    for (int i = 0; i < 2; ++i) {
        TQTranslation::install(languages[i].locale);
        SCOPED_TRACE(texts[i].language);
        const QString name = QStringLiteral("clash-%1.txt").arg(i);
        writeFile(drive + QStringLiteral("/Photos/") + name, "ours");
        writeFile(member->path(QStringLiteral("Pub/") + name), "theirs");
        auto own = pane(TQExplorerViewController::Own);
        auto theirs = pane(TQExplorerViewController::Member);

        QString message;
        QStringList titles;
        bool returnIsSkip = false;
        // Everything is read from the window before it is answered. Return is pressed instead of
        // clicking Skip, so the outcome also shows that Skip is what the default button does.
        whenModal(QStringLiteral("CopyFileOverwriteConfirmWindow"), [&](QWidget *w) {
            message = w->findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
            for (const char *b : {"cancelButton", "skipButton", "noButton", "yesButton"})
                titles << w->findChild<QPushButton *>(QLatin1String(b))->text();
            returnIsSkip = w->findChild<QPushButton *>(QStringLiteral("skipButton"))->isDefault();
            QTest::keyClick(w, Qt::Key_Return);
        });
        theirs->selectNames({name});
        theirs->doCopy();
        // No wait follows, so the checks rely on paste() returning only after the question has
        // been answered and the operation is over.
        own->paste();
        EXPECT_TRUE(message.contains(texts[i].copying)) << qPrintable(message);
        EXPECT_EQ(titles, texts[i].buttons);
        EXPECT_TRUE(returnIsSkip);
        EXPECT_EQ(fileBytes(drive + QStringLiteral("/Photos/") + name), QByteArray("ours")) << "skipped";
        // In the first pass only clash-0.txt matches, which makes one; in the second clash-1.txt
        // has joined it, which makes two. A copy kept under a name derived from the original would
        // raise the count.
        EXPECT_EQ(QDir(drive + QStringLiteral("/Photos")).entryList({QStringLiteral("clash-*")}).size(), i + 1)
            << "no second copy kept";

        // Cleared so that the text from the copy cannot stand in for the one from the move if no
        // second question appears.
        message.clear();
        whenModal(QStringLiteral("CopyFileOverwriteConfirmWindow"), [&](QWidget *w) {
            message = w->findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        theirs->doCut();
        own->paste();
        EXPECT_TRUE(message.contains(texts[i].moving)) << qPrintable(message);
        // Both files are compared by content, since a move that had gone through would have
        // removed the member's file and changed the other.
        EXPECT_EQ(fileBytes(member->path(QStringLiteral("Pub/") + name)), QByteArray("theirs")) << "nothing moved";
        EXPECT_EQ(fileBytes(drive + QStringLiteral("/Photos/") + name), QByteArray("ours"));
    }
}

// A member that stops answering is told once, by name, however many checks
// find it quiet (the pane's refresh and the window's monitor); once it
// answers again a refresh makes its pane usable, and a later silence is
// told again.
TEST_F(KeysTest, AQuietMemberIsToldOnceByNameAndItsPaneComesBack)
{
    TQFrontEnd::setInstance(&frontEnd);
    writeFile(member->path(QStringLiteral("Pub/here.txt")), "h");
    TQPaneWidget tab(TQPaneWidget::Member, QStringLiteral("Suzuki"), member->address(), 3);
    tab.resize(700, 480);
    tab.show();
    TQExplorerViewController *p = tab.explorer();
    ASSERT_TRUE(settle(*p) && !p->currentDir().isEmpty());
    // Kept for the restart. The sharing port in the configuration is not changed during the test,
    // so the member must come back on the same one to be found.
    const int port = member->port();

    // The second round shows that the recovery at the end of the first makes the member's next
    // silence worth telling again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Taken while the member still answers, so that the alert can be compared with the name
        // the pane had before the silence.
        const QString name = p->accountName();
        ASSERT_FALSE(name.isEmpty());
        member->killNow();
        p->refresh();
        pump([&] { return p->disabled(); }, 30000);
        ASSERT_TRUE(p->disabled());
        // The monitor finds the same member quiet, and a refresh again.
        EXPECT_FALSE(TQMemberManager::tellNotAnswering(member->address()));
        // The pane is already disabled, so waiting for that would prove nothing. The refresh is
        // allowed to finish and only then are the alerts counted.
        p->refresh();
        ASSERT_TRUE(settle(*p));
        // One alert after the first silence and two after the second, although the member is found
        // quiet several times in each round.
        ASSERT_EQ(frontEnd.alerts().size(), round + 1) << "one alert per silence";
        const TQAlertRequest told = frontEnd.alerts().last();
        EXPECT_EQ(told.informativeText, QStringLiteral("応答しないメンバー：") + name) << "named as the pane names it";
        EXPECT_EQ(tab.headerText(), QStringLiteral("Suzuki（応答なし）"));

        // It answers again: a refresh brings the pane back.
        ASSERT_TRUE(member->start(port));
        p->refresh();
        // All three conditions are needed: an enabled pane may still be loading, and one that has
        // stopped loading must also show the member's file again.
        pump([&] { return !p->disabled() && !p->loading() && shownNames(*p).contains(QStringLiteral("here.txt")); },
             30000);
        EXPECT_FALSE(p->disabled());
        EXPECT_TRUE(shownNames(*p).contains(QStringLiteral("here.txt")));
        EXPECT_FALSE(tab.isDisabled());
        EXPECT_EQ(tab.headerText(), QStringLiteral("Suzuki"));
    }
}

// The copy window names the item being copied and shows the speed so far
// beside the time left, in both languages.
TEST_F(KeysTest, TheCopyWindowNamesTheItemAndShowsTheSpeed)
{
    // Both arrays are read with the index of the languages array, so Japanese comes first here as
    // well.
    const QString speedUnit[] = {QStringLiteral("/秒"), QStringLiteral("/s")};
    const QString copying[] = {QStringLiteral("コピー中："), QStringLiteral("Copying: ")};
    // Large enough for the copy to run for a while, so that the 2 ms poll below has a chance to
    // see the window with a speed in it.
    const QByteArray big = noise(48 * 1024 * 1024, 7);
    writeFile(member->path(QStringLiteral("Pub/big.bin")), big);
    for (int i = 0; i < 2; ++i) {
        TQTranslation::install(languages[i].locale);
        SCOPED_TRACE(languages[i].name);
        auto theirs = pane(TQExplorerViewController::Member);
        auto own = pane(TQExplorerViewController::Own);
        QString current;
        QString detail;
        // The window is created during paste(), which gives the test no other hold on it, so the
        // hook attaches a poll from within. The timer is a child of the window and ends with it.
        // The texts are captured by reference, so the hook is removed before they go out of scope.
        TQCopyingWindowController::setOpenedHook([&](TQCopyingWindowController *window) {
            auto *poll = new QTimer(window);
            poll->setInterval(2);
            QObject::connect(poll, &QTimer::timeout, window, [&, window] {
                window->updateProgress();
                // Polling goes on until the speed appears, and then both texts are left alone, so
                // they come from the same moment. If it never appears, the last detail seen is
                // what the failure message prints.
                if (detail.contains(speedUnit[i]))
                    return;
                current = window->currentItemText();
                detail = window->detailMessage();
            });
            poll->start();
        });
        theirs->selectNames({QStringLiteral("big.bin")});
        theirs->doCopy();
        // In the second pass this removes the copy made by the first, which would otherwise raise
        // the clash question. In the first pass there is nothing to remove.
        QFile::remove(drive + QStringLiteral("/Photos/big.bin"));
        own->paste();
        TQCopyingWindowController::setOpenedHook({});
        // Only the size is compared here, to show that the copy ran to its end and was not cut
        // short by the polling.
        EXPECT_EQ(fileBytes(drive + QStringLiteral("/Photos/big.bin")).size(), big.size());
        EXPECT_EQ(current, copying[i] + QStringLiteral("big.bin"));
        EXPECT_TRUE(detail.contains(speedUnit[i])) << qPrintable(detail);
    }
}
