// The explorer panes against real members on loopback: two members in
// processes of their own (velmora-cli serve, each with a published box
// "Pub" and an unpublished "Priv") and this computer's own device folder.
// Everything goes through the panes' own commands, the copy window and
// the members' sharing servers; what arrives is checked on disk.
#include "boxes/boxmanager.h"
#include "boxes/fileoperationmanager.h"
#include "members/membermanager.h"
#include "core/config.h"
#include "core/translation.h"
#include "tests/helpers/hostilemember.h"
#include "tests/helpers/relay.h"
#include "tests/helpers/testmember.h"
#include "tests/support/application.h"
#include "tests/ui/uitest_support.h"
#include "tests/tools/cli_support.h"
#include "ui/boxes/boxdeletion.h"
#include "ui/boxes/boxdialogs.h"
#include "ui/boxes/getinfowindow.h"
#include "ui/copy/clashdialogs.h"
#include "ui/copy/copywindow.h"
#include "ui/explorer/appchooser.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerclipboard.h"
#include "ui/explorer/explorermenus.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/panewidget.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QCheckBox>
#include <QDialog>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <iostream>

namespace {

// Hands the condition and the time limit to the shared pump. The default argument for the place is
// evaluated where spin is called, so a failure names the line in the test and not this wrapper.
// Helpers built on spin, such as settle, report their own line instead.
bool spin(const std::function<bool()> &done, int ms = 20000, std::source_location at = std::source_location::current())
{
    return TQUiTest::pump(done, ms, at);
}

// Reads column 0 of the sort model, not of the model beneath it, so both the order and the set of
// names are those on display. It covers one level: with the default parent the top rows, with the
// index of a folder the rows directly below that folder.
QStringList shownNames(TQExplorerViewController &pane, const QModelIndex &parent = {})
{
    QStringList names;
    for (int row = 0; row < pane.sortModel()->rowCount(parent); ++row)
        names << pane.sortModel()->index(row, 0, parent).data().toString();
    return names;
}

// Looks for the first row under the parent whose shown text equals the name. An absent name gives
// an invalid index, and as a parent an invalid index means the top level, so a nested call such as
// shownNames(pane, shownIndex(pane, "A")) needs the row A to exist.
QModelIndex shownIndex(TQExplorerViewController &pane, const QString &name, const QModelIndex &parent = {})
{
    for (int row = 0; row < pane.sortModel()->rowCount(parent); ++row) {
        const QModelIndex i = pane.sortModel()->index(row, 0, parent);
        if (i.data().toString() == name)
            return i;
    }
    return {};
}

// Answers the modal windows that come up (the copy window aside) with the
// named button, in order; the window's object name is recorded. A window
// without that button fails the test and is closed.
class ModalAnswers
{
public:
    ModalAnswers()
    {
        // Polling is needed because the windows come up inside a call such as paste(), which has
        // not returned yet. The timer keeps firing in the modal window's own event loop, where the
        // test body itself cannot act.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            // A window that comes up while the list of answers is empty is left open, so a test
            // must queue one answer for every window it expects before it starts the command.
            if (!w || w->objectName() == u"CopyingWindow" || w->property("answered").toBool() || buttons.isEmpty())
                return;
            // The click below is posted, so the same window can still be the active one at the
            // next tick, 5 ms later. The mark keeps that tick from spending a second answer on it.
            w->setProperty("answered", true);
            // Recorded before the button is looked up, so a window without the expected button
            // appears in the list as well.
            seen << w->objectName();
            const auto [button, applyAll] = buttons.takeFirst();
            // The box is ticked before the click is posted, so the choice is already set when the
            // window handles its button.
            if (applyAll)
                if (auto *box = w->findChild<QCheckBox *>())
                    box->setChecked(true);
            if (auto *b = w->findChild<QPushButton *>(button)) {
                // Posted instead of clicked here, so that this timer callback returns before the
                // window closes. With the button as context the click is dropped if the button is
                // destroyed first.
                QTimer::singleShot(0, b, &QPushButton::click);
                return;
            }
            // Not the window expected: said, and closed so that the test goes on.
            ADD_FAILURE() << "the modal window " << w->objectName().toStdString() << " has no button "
                          << button.toStdString();
            if (auto *dialog = qobject_cast<QDialog *>(w))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        m_timer.start();
    }
    // Object name of the button to press, and whether to tick the window's check box first.
    // Entries are taken from the front, one for each window, so a test can assign a new list
    // between two commands.
    QList<std::pair<QString, bool>> buttons;
    QStringList seen;

private:
    // A member, so that polling ends with the object; the connected lambda uses this and must not
    // run after it.
    QTimer m_timer;
};

// Gives every test an own drive with the box Photos published and Work not, and two running
// members B and C. Tests keep their panes as locals of the test body, so the panes are gone before
// TearDown stops the members and resets the box manager.
class ExplorerTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        drive = pathIn(QStringLiteral("own"));
        writeTestDrive(drive, {{QStringLiteral("Photos"), true}, {QStringLiteral("Work"), false}});
        becomeServerMember(drive);
        b = std::make_unique<CliMember>(QStringLiteral("127.0.14.2"), pathIn(QStringLiteral("memberB")));
        c = std::make_unique<CliMember>(QStringLiteral("127.0.14.3"), pathIn(QStringLiteral("memberC")));
        bool up = false;
        // B is started with 0 and C then with the port B reports, so both end up on the same
        // number at two addresses. If either fails to start, the pair is tried again, up to five
        // times, with B getting a new start as well.
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = b->start(0) && c->start(b->port());
        ASSERT_TRUE(up) << "the members did not start";
        // There is one sharing port setting for whichever member a pane talks to. That is why C
        // has to use B's port, and why the relays in later tests listen on it too.
        TQConfig::set(TQConfig::SharingPort, QString::number(b->port()));
        // Our requests come from an address of our own: the members treat
        // them as another member's.
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.14.1"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        QDir().mkpath(pathIn(QStringLiteral("scratch")));
    }
    void TearDown() override
    {
        // Cleared first: a hook set by a test refers to locals of its body, and those no longer
        // exist at this point.
        TQCopyingWindowController::setOpenedHook({});
        c.reset();
        b.reset();
        TQFileOperationManager::setRemoteOperations(nullptr);
        TQBoxManager::sharedManager()->reset();
        setZuvoDrivePath(QString());
        SandboxedTest::TearDown();
    }

    // Returns a pane that already shows /Pub, the published box. EXPECT is used because the ASSERT
    // macros work only in functions returning void; after a failed wait the pane is still returned
    // and the test goes on with it.
    std::unique_ptr<TQExplorerViewController> memberPane(CliMember &m, int color = 1)
    {
        auto pane = std::make_unique<TQExplorerViewController>(TQExplorerViewController::Member, m.address(), color);
        // Attached before show(), so the model changes made by the first listing are checked too.
        watchModels(*pane);
        pane->resize(700, 480);
        pane->show();
        EXPECT_TRUE(spin([&] { return !pane->loading() && pane->currentDir() == u"/Pub"; }))
            << qPrintable(pane->errorText());
        return pane;
    }
    // Waits for the end of loading without naming a folder, because the folder shown first depends
    // on the boxes on the drive. Tests that rely on it check currentDir themselves.
    std::unique_ptr<TQExplorerViewController> ownPane()
    {
        auto pane = std::make_unique<TQExplorerViewController>(TQExplorerViewController::Own, QString(), 0);
        watchModels(*pane);
        pane->resize(700, 480);
        pane->show();
        EXPECT_TRUE(spin([&] { return !pane->loading(); }));
        return pane;
    }
    // Fulfilled from the start if the pane is not loading, so it belongs after a call that has
    // already begun a listing. For file commands, whose result shows later, the tests wait for the
    // row or for fileCommandRunning() instead.
    bool settle(TQExplorerViewController &pane)
    {
        return spin([&] { return !pane.loading(); });
    }
    // The pane's models are checked for as long as it lives.
    static void watchModels(TQExplorerViewController &pane)
    {
        TQUiTest::watch(pane.model(), &pane);
        TQUiTest::watch(pane.sortModel(), &pane);
        TQUiTest::watch(pane.boxBarModel(), &pane);
    }

    // Root of this computer's device folder, with the box folders directly below it. Paths in the
    // own pane are therefore full disk paths such as drive + "/Photos", while those in a member's
    // pane start at the box, as in "/Pub".
    QString drive;
    std::unique_ptr<CliMember> b;
    std::unique_ptr<CliMember> c;
};

// Follows the history first and then the refresh. The refresh part is the stricter one: rows have
// to be merged into the existing tree, since selection and expansion hang on the items already
// there.
TEST_F(ExplorerTest, BrowsesIntoAMembersBoxBackAndForwardAndARefreshKeepsSelectionAndExpansion)
{
    writeFile(b->path(QStringLiteral("Pub/a.txt")), "alpha");
    writeFile(b->path(QStringLiteral("Pub/A/in-a.txt")), "x");
    writeFile(b->path(QStringLiteral("Pub/A/B/in-b.txt")), "y");
    // Lies in the unpublished box, so that there is something the member must leave out of its
    // answer.
    writeFile(b->path(QStringLiteral("Priv/secret.txt")), "no");
    auto pane = memberPane(*b);
    // Only the published box is offered to another member.
    ASSERT_EQ(pane->boxes().size(), 1);
    EXPECT_EQ(pane->boxes().first().name(), QStringLiteral("Pub"));
    EXPECT_EQ(shownNames(*pane), (QStringList{QStringLiteral("A"), QStringLiteral("a.txt")}));
    EXPECT_FALSE(pane->hasParent()) << "up is off at the box folder";

    pane->openDir(QStringLiteral("/Pub/A"));
    ASSERT_TRUE(settle(*pane));
    EXPECT_TRUE(pane->hasParent());
    pane->openDir(QStringLiteral("/Pub/A/B"));
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(shownNames(*pane), QStringList{QStringLiteral("in-b.txt")});
    // Two steps back with no wait between them: the second has to work from the history and not
    // from the first one's finished listing. The visits were /Pub, /Pub/A, /Pub/A/B, so this ends
    // at /Pub with two entries ahead. One step forward then reaches /Pub/A and leaves /Pub/A/B,
    // which is why canNext() is still true there.
    pane->moveBack();
    pane->moveBack();
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub"));
    EXPECT_FALSE(pane->canBack());
    pane->moveNext();
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub/A"));
    EXPECT_TRUE(pane->canNext());
    // A new step after going back empties the forward list.
    pane->moveParent();
    ASSERT_TRUE(settle(*pane));
    EXPECT_FALSE(pane->canNext());
    EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub"));

    // Expand A, select a.txt; then the member's folder changes and the
    // pane refreshes: the same rows stay selected and expanded, the
    // vanished one goes, the new one takes its sorted place.
    const QModelIndex a = shownIndex(*pane, QStringLiteral("A"));
    pane->listView()->expand(a);
    // The children of A arrive after the expansion, so their number is waited for: B and in-a.txt
    // make 2. The index is looked up again on every try because a plain QModelIndex must not be
    // kept across model changes.
    ASSERT_TRUE(spin([&] { return pane->sortModel()->rowCount(shownIndex(*pane, QStringLiteral("A"))) == 2; }));
    pane->selectNames({QStringLiteral("a.txt")});
    // Kept to compare the object itself after the refresh. A pane that rebuilt its items would
    // show the same name and still fail the later comparison.
    const TQFileSystemItemPtr selected = pane->selectedFileInfo();
    ASSERT_TRUE(selected);
    writeFile(b->path(QStringLiteral("Pub/0-new.txt")), "new");
    writeFile(b->path(QStringLiteral("Pub/A/in-a2.txt")), "z");
    QFile::remove(b->path(QStringLiteral("Pub/A/in-a.txt")));
    pane->refresh();
    // Three rows are due: A, a.txt and the added 0-new.txt. Asking for the count as well as for
    // the end of loading keeps the old listing of two rows from fulfilling the wait.
    ASSERT_TRUE(spin([&] { return !pane->loading() && shownNames(*pane).size() == 3; }));
    ASSERT_TRUE(settle(*pane));
    // Folders first, then the files by name.
    EXPECT_EQ(shownNames(*pane), (QStringList{QStringLiteral("A"), QStringLiteral("0-new.txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(pane->selectedFileInfo(), selected) << "the selected item is the same object";
    EXPECT_EQ(pane->selectedFileList().size(), 1);
    EXPECT_TRUE(pane->listView()->isExpanded(shownIndex(*pane, QStringLiteral("A"))));
    EXPECT_EQ(shownNames(*pane, shownIndex(*pane, QStringLiteral("A"))),
              (QStringList{QStringLiteral("B"), QStringLiteral("in-a2.txt")}));
    QString why;
    // The tree is checked as a whole after rows have been added, removed and kept in one refresh;
    // the text says which rule broke.
    EXPECT_TRUE(pane->model()->root()->isConsistent(&why)) << why.toStdString();
}

// Two different failures must both end the loading state: a folder the running member does not
// have, and a member whose process is gone. Either way the text stays in the pane and no alert
// comes up.
TEST_F(ExplorerTest, AFailedListingShowsInThePaneAndTheWindowStaysResponsive)
{
    auto pane = memberPane(*b);
    pane->openDir(QStringLiteral("/Pub/gone"));
    ASSERT_TRUE(settle(*pane));
    EXPECT_FALSE(pane->errorText().isEmpty());
    EXPECT_TRUE(frontEnd.alerts().isEmpty()) << "the error is the pane's, not an alert";
    // A member that stops answering: the listing fails in its own time.
    b->killNow();
    // With the process killed nothing can answer any more. settle() gives the pane 20 seconds to
    // notice by itself, so a listing that waited for ever would fail here.
    pane->refresh();
    ASSERT_TRUE(settle(*pane));
    EXPECT_FALSE(pane->errorText().isEmpty());
}

// A member that keeps a listing going for ever, a packet just in time each:
// the pane stops saying it is loading and says which member did not finish.
TEST_F(ExplorerTest, AListingThatNeverEndsEndsInAnErrorNamingTheMember)
{
    HostileMember member(
        "127.0.14.9", [](const QString &) { return std::optional<QList<HostileMember::Entry>>(QList<HostileMember::Entry>{}); },
        [](const QString &, quint64, quint32) { return std::nullopt; });
    ASSERT_GT(member.port(), 0);
    // Packets keep coming, so a limit on silence alone would never end this listing. A limit on
    // the reply as a whole is needed.
    member.trickle(20);
    TQConfig::set(TQConfig::SharingPort, QString::number(member.port()));
    // Set before the pane exists, because showing the pane starts the listing. The limit is
    // lowered so that it runs out well within the 20 seconds settle() waits.
    TQConfig::set(TQConfig::ReplyTimeLimit, QStringLiteral("1500"));
    // Built by hand because memberPane() waits until /Pub has been listed, which never happens
    // with this member.
    TQExplorerViewController pane(TQExplorerViewController::Member, member.address(), 1);
    pane.resize(700, 480);
    pane.show();
    EXPECT_TRUE(pane.loading());
    ASSERT_TRUE(settle(pane));
    EXPECT_EQ(pane.errorText(), QStringLiteral("メンバーの応答が制限時間内に終わりませんでした。\n127.0.14.9"));
    EXPECT_TRUE(frontEnd.alerts().isEmpty()) << "the error is the pane's, not an alert";
    // Waited for and not read at once, since the member may notice the end of the conversation
    // later than the pane does. It shows that the pane dropped the connection and did not merely
    // stop showing it.
    EXPECT_TRUE(spin([&] { return member.abandonedListings() == 1; })) << "the conversation was given up";
}

// Takes the file commands through the pane and compares two views of each result: the row in the
// pane and the entry on the member's disk.
TEST_F(ExplorerTest, RenameNewFolderAliasAndDeleteWithBothQuestions)
{
    writeFile(b->path(QStringLiteral("Pub/one.txt")), "1");
    writeFile(b->path(QStringLiteral("Pub/two.txt")), "2");
    writeFile(b->path(QStringLiteral("Pub/three.txt")), "3");
    auto pane = memberPane(*b);
    ASSERT_EQ(shownNames(*pane).size(), 3);

    // endPathEditing() receives the new name alone; the item it applies to is the selected one.
    // The selection therefore has to come first, and the unchanged name in between must leave it
    // as it is.
    pane->selectNames({QStringLiteral("one.txt")});
    pane->endPathEditing(QStringLiteral("one.txt")); // unchanged: nothing
    pane->endPathEditing(QStringLiteral("uno.txt"));
    // The command returns before the member has answered. The row with the new name is waited for
    // first, and the disk is read after that.
    ASSERT_TRUE(spin([&] { return shownNames(*pane).contains(QStringLiteral("uno.txt")); }));
    EXPECT_TRUE(QFile::exists(b->path(QStringLiteral("Pub/uno.txt"))));
    EXPECT_FALSE(QFile::exists(b->path(QStringLiteral("Pub/one.txt"))));

    pane->createFolder();
    ASSERT_TRUE(spin([&] { return shownNames(*pane).contains(QStringLiteral("名称未設定フォルダ")); }));
    EXPECT_TRUE(QFileInfo(b->path(QStringLiteral("Pub/名称未設定フォルダ"))).isDir());

    pane->selectNames({QStringLiteral("two.txt")});
    pane->createAlias();
    ASSERT_TRUE(spin([&] { return shownNames(*pane).contains(QStringLiteral("two.txt のエイリアス")); }));
    // On the member's disk an alias is a symbolic link, not a copy of the file.
    EXPECT_TRUE(QFileInfo(b->path(QStringLiteral("Pub/two.txt のエイリアス"))).isSymLink());

    // One item: its name in the question; the default answer keeps it.
    pane->selectNames({QStringLiteral("two.txt")});
    // The answer has to be queued before the command, because the question is asked inside
    // moveToTrush(): the alert is already counted on the next line. Default keeps the item,
    // Alternate deletes it.
    frontEnd.answerAlerts({TQAlertAnswer::Default});
    pane->moveToTrush();
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_EQ(frontEnd.alerts().last().message, QStringLiteral("\"two.txt\"を削除してもよろしいですか？"));
    EXPECT_EQ(frontEnd.alerts().last().title, QStringLiteral("データの削除"));
    EXPECT_TRUE(QFile::exists(b->path(QStringLiteral("Pub/two.txt"))));
    // Three items: their number; "削除" removes them at once.
    pane->selectNames({QStringLiteral("two.txt"), QStringLiteral("three.txt"), QStringLiteral("uno.txt")});
    frontEnd.answerAlerts({TQAlertAnswer::Alternate});
    pane->moveToTrush();
    ASSERT_EQ(frontEnd.alerts().size(), 2);
    EXPECT_EQ(frontEnd.alerts().last().message, QStringLiteral("3 個の項目を削除してもよろしいですか？"));
    ASSERT_TRUE(spin([&] { return !shownNames(*pane).contains(QStringLiteral("three.txt")); }));
    for (const char *gone : {"Pub/two.txt", "Pub/three.txt", "Pub/uno.txt"})
        EXPECT_FALSE(QFile::exists(b->path(QLatin1String(gone)))) << gone;
}

// Carries one clipboard through three directions: member to member, member to this computer, and
// this computer to a member. The bytes are compared on disk after each paste.
TEST_F(ExplorerTest, CopyAndPasteBetweenTwoMembersAndTheOwnPaneMovesTheBytes)
{
    // 5 MiB and 17 bytes, 5242897 in all. The odd remainder means that the last piece is a short
    // one for any even block size, so a copy that rounds to whole blocks would differ.
    const QByteArray big = noise(5 * 1024 * 1024 + 17, 3);
    writeFile(b->path(QStringLiteral("Pub/big.bin")), big);
    writeFile(b->path(QStringLiteral("Pub/folder/x.txt")), "x-bytes");
    auto fromB = memberPane(*b);
    auto toC = memberPane(*c, 2);
    fromB->selectNames({QStringLiteral("big.bin"), QStringLiteral("folder")});
    fromB->doCopy();
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(clip->hasFormat(TQFileSystemItem::pasteboardType()));
    EXPECT_FALSE(clip->hasUrls()) << "a member's items are records alone";
    // paste() returns once the copy is finished, so the files can be compared straight away. The
    // target pane's own listing follows later, which is why the row is waited for afterwards.
    toC->paste();
    EXPECT_EQ(fileBytes(c->path(QStringLiteral("Pub/big.bin"))), big);
    EXPECT_EQ(fileBytes(c->path(QStringLiteral("Pub/folder/x.txt"))), QByteArray("x-bytes"));
    ASSERT_TRUE(spin([&] { return shownNames(*toC).contains(QStringLiteral("big.bin")); }));

    // Member to the own pane, and back from it with its file names.
    auto own = ownPane();
    EXPECT_EQ(own->currentDir(), drive + QStringLiteral("/Photos")) << "the first catalogue box, not the receive-only one";
    // The clipboard still holds the records copied from B, so the same items are pasted a second
    // time, now onto this computer's disk.
    own->paste();
    EXPECT_EQ(fileBytes(drive + QStringLiteral("/Photos/big.bin")), big);
    writeFile(drive + QStringLiteral("/Photos/local.txt"), "from here");
    // The file was written behind the pane's back, so the pane has to read its folder again before
    // the row can be selected.
    own->reloadFileSystem();
    ASSERT_TRUE(spin([&] { return shownNames(*own).contains(QStringLiteral("local.txt")); }));
    own->selectNames({QStringLiteral("local.txt")});
    own->doCopy();
    // Fetched again because the clipboard replaces its data on every copy; the pointer from the
    // first copy must not be used after the second.
    clip = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip->hasUrls());
    EXPECT_EQ(clip->urls().first(), QUrl::fromLocalFile(drive + QStringLiteral("/Photos/local.txt")));
    // This format is a verb, a line break and the address, with no break at the end. It tells file
    // managers that the files are to be copied and not cut.
    EXPECT_EQ(clip->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + QUrl::fromLocalFile(drive + QStringLiteral("/Photos/local.txt")).toEncoded());
    // The source is now this computer and the target the pane that was the source before, so the
    // paste has to go by what is on the clipboard and not by what the pane copied last.
    fromB->paste();
    EXPECT_EQ(fileBytes(b->path(QStringLiteral("Pub/local.txt"))), QByteArray("from here"));
}

TEST_F(ExplorerTest, FilesCopiedInAFileManagerPasteIntoAMemberPane)
{
    // What a file manager puts on the clipboard: text/uri-list alone.
    writeFile(pathIn(QStringLiteral("desktop/report.txt")), "report");
    // Not deleted here: setMimeData() hands the object over to the clipboard.
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(pathIn(QStringLiteral("desktop/report.txt")))});
    QApplication::clipboard()->setMimeData(mime);
    auto pane = memberPane(*c);
    // There are no item records in this data, so it counts as files from another application, for
    // which copying is the choice when no key is held.
    EXPECT_EQ(pane->dropOperation(QApplication::clipboard()->mimeData(), Qt::NoModifier), TQDropRule::Copy);
    pane->paste();
    EXPECT_EQ(fileBytes(c->path(QStringLiteral("Pub/report.txt"))), QByteArray("report"));
    EXPECT_TRUE(QFile::exists(pathIn(QStringLiteral("desktop/report.txt")))) << "pasting copies";
    // And our own records come back through the same form.
    auto own = ownPane();
    // Reads the data back without going through the clipboard. A local path must come out with the
    // same full path and must not turn into a member's item.
    const auto items = TQExplorerClipboard::items(TQExplorerClipboard::mimeData(
        {TQFileSystemItem::create(pathIn(QStringLiteral("desktop/report.txt")))}, true));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->fullPath(), pathIn(QStringLiteral("desktop/report.txt")));
    EXPECT_FALSE(items.first()->isRemote());
}

// Without keys the same owner means a move and different owners a copy. Ctrl alone turns that
// choice round, and Shift always gives a move. The table checks the rule as a plain function; the
// lines after it check that a pane derives the same inputs from the data and the keys.
TEST_F(ExplorerTest, TheDropOperationFollowsSourceTargetAndKeys)
{
    struct Case
    {
        // True if the data carries the explorer's own item records. Then count is their number and
        // 0 is refused. Without records the count is 0 as well, yet the drop is allowed because
        // the files come as addresses.
        bool records;
        int count;
        // An empty text stands for this computer on either side, so two empty texts are one owner
        // and give a move.
        const char *source;
        const char *target;
        bool ctrlOnly;
        bool shift;
        TQDropRule::Operation want;
    } cases[] = {
        {true, 1, "127.0.0.5", "127.0.0.5", false, false, TQDropRule::Move}, // one member: move
        {true, 1, "127.0.0.5", "127.0.0.5", true, false, TQDropRule::Copy},  // Ctrl: copy
        {true, 1, "127.0.0.5", "127.0.0.6", false, false, TQDropRule::Copy}, // two members: copy
        {true, 1, "127.0.0.5", "127.0.0.6", true, false, TQDropRule::Move},  // Ctrl: move
        {true, 1, "127.0.0.5", "127.0.0.6", false, true, TQDropRule::Move},  // Shift forces a move
        {true, 1, "", "", false, false, TQDropRule::Move},                   // both this computer
        {true, 1, "", "127.0.0.6", false, false, TQDropRule::Copy},
        {true, 0, "127.0.0.5", "127.0.0.5", false, false, TQDropRule::Refused},
        {false, 0, "", "127.0.0.6", false, false, TQDropRule::Copy}, // another application's files
        {false, 0, "", "127.0.0.6", true, false, TQDropRule::Move},
        {false, 0, "", "", false, true, TQDropRule::Move},
    };
    for (const Case &k : cases)
        EXPECT_EQ(TQDropRule::operation(k.records, k.count, QLatin1String(k.source), QLatin1String(k.target), k.ctrlOnly,
                                        k.shift),
                  k.want)
            << k.source << " -> " << k.target << " ctrl " << k.ctrlOnly << " shift " << k.shift;

    // The same through a pane and the keys of a drag.
    writeFile(b->path(QStringLiteral("Pub/f.txt")), "f");
    auto pane = memberPane(*b);
    // The item carries B's address and is offered to B's pane, so source and target are one member
    // and the plain drop is a move.
    const auto item = TQFileSystemItem::remoteItem(QStringLiteral("/Pub"), b->address(), QStringLiteral("f.txt"), 0, 1, 0, 0);
    std::unique_ptr<QMimeData> mime(TQExplorerClipboard::mimeData({item}, false));
    EXPECT_EQ(pane->dropOperation(mime.get(), Qt::NoModifier), TQDropRule::Move);
    EXPECT_EQ(pane->dropOperation(mime.get(), Qt::ControlModifier), TQDropRule::Copy);
    // With Alt added, Ctrl no longer counts as the only key, so the result falls back to the move
    // that one member gets without keys.
    EXPECT_EQ(pane->dropOperation(mime.get(), Qt::ControlModifier | Qt::AltModifier), TQDropRule::Move)
        << "Ctrl with another key is not the copy key";
    QMimeData nothing;
    nothing.setText(QStringLiteral("just text"));
    EXPECT_EQ(pane->dropOperation(&nothing, Qt::NoModifier), TQDropRule::Refused);
}

TEST_F(ExplorerTest, ADropOntoAFileRowIsRefusedAndBetweenRowsAccepted)
{
    writeFile(b->path(QStringLiteral("Pub/a.txt")), "a");
    writeFile(b->path(QStringLiteral("Pub/b.txt")), "b");
    auto pane = memberPane(*b);
    ASSERT_EQ(shownNames(*pane).size(), 2);
    // Comes from C while the pane shows B, so an accepted drop is a copy. A refusal, reported as
    // IgnoreAction, cannot be mistaken for it.
    const auto item = TQFileSystemItem::remoteItem(QStringLiteral("/Pub"), c->address(), QStringLiteral("x"), 0, 1, 0, 0);
    std::unique_ptr<QMimeData> mime(TQExplorerClipboard::mimeData({item}, false));
    QWidget *viewport = pane->listView()->viewport();
    const QRect row = pane->listView()->visualRect(shownIndex(*pane, QStringLiteral("a.txt")));
    // Sends the events to the viewport, where item views receive their drags. The answer is the
    // action of the move event, or IgnoreAction if it was not accepted. The data stays owned by
    // the test, as the events merely point to it.
    auto tryAt = [&](const QPoint &p) {
        // As a drag arrives: entering, then moving over the place.
        QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(p, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    };
    EXPECT_EQ(tryAt(row.center()), Qt::IgnoreAction) << "onto a row";
    // This point still lies inside the rectangle of a.txt, but so close to its lower edge that the
    // view takes it as the gap between two rows. Moving it towards the centre would make it a drop
    // onto the file.
    EXPECT_EQ(tryAt(QPoint(row.center().x(), row.bottom() - 1)), Qt::CopyAction) << "between two rows";
    // Five pixels above the bottom of the viewport, well below the two rows, where the drop goes
    // to the shown folder itself.
    EXPECT_EQ(tryAt(QPoint(20, viewport->height() - 5)), Qt::CopyAction) << "empty space";
}

// Runs the question for a box with contents and for an empty one, once refused and twice accepted.
// The four items in Photos are a.jpg, trip, trip/b.jpg and the link; if the link were followed,
// its five files would make it 9.
TEST_F(ExplorerTest, DeletingABoxSaysItsFolderGoesWithTheNumberOfItemsInIt)
{
    // Photos: two files, a folder and a link to a folder outside (not followed).
    writeFile(drive + QStringLiteral("/Photos/a.jpg"), "a");
    writeFile(drive + QStringLiteral("/Photos/trip/b.jpg"), "b");
    for (int i = 0; i < 5; ++i)
        writeFile(pathIn(QStringLiteral("outside/f%1").arg(i)), "x");
    ASSERT_TRUE(QFile::link(pathIn(QStringLiteral("outside")), drive + QStringLiteral("/Photos/link")));
    auto own = ownPane();
    // Looks the row up by name, -1 if the box is gone. It is asked again for every case and after
    // every deletion, because removing a box shifts the rows behind it.
    const auto rowOf = [&](const QString &name) {
        for (int row = 0; row < own->boxes().size(); ++row)
            if (own->boxes()[row].name() == name)
                return row;
        return -1;
    };
    const struct
    {
        // The cases run in this order and depend on it: Photos has to survive the first question
        // so that the last one can delete it.
        QString box;
        TQAlertAnswer answer;
        QString question;
        bool deleted;
    } rows[] = {
        {QStringLiteral("Photos"), TQAlertAnswer::Default,
         QStringLiteral("ボックス「Photos」を削除すると、そのフォルダと中にある 4 個の項目もすべて削除されます。\n"
                        "削除してもよろしいですか？"),
         false},
        {QStringLiteral("Work"), TQAlertAnswer::Alternate,
         QStringLiteral("ボックス「Work」を削除すると、そのフォルダも削除されます。\n削除してもよろしいですか？"), true},
        {QStringLiteral("Photos"), TQAlertAnswer::Alternate,
         QStringLiteral("ボックス「Photos」を削除すると、そのフォルダと中にある 4 個の項目もすべて削除されます。\n"
                        "削除してもよろしいですか？"),
         true},
    };
    for (const auto &r : rows) {
        const int row = rowOf(r.box);
        // Row 0 is the receive-only box, so a box from the catalogue is expected at 1 or later;
        // this also catches the -1 of a missing one.
        ASSERT_GE(row, 1) << qPrintable(r.box);
        frontEnd.answerAlerts({r.answer});
        own->deleteBox(row);
        ASSERT_FALSE(frontEnd.alerts().isEmpty());
        EXPECT_EQ(frontEnd.alerts().last().title, QStringLiteral("ボックス削除の確認"));
        EXPECT_EQ(frontEnd.alerts().last().message, r.question);
        EXPECT_EQ(QFileInfo::exists(drive + u'/' + r.box), !r.deleted) << qPrintable(r.box);
        EXPECT_EQ(rowOf(r.box) < 0, r.deleted) << qPrintable(r.box);
    }
    // Deleting the box removes the link itself and must leave the five files in the folder it
    // points to.
    EXPECT_EQ(treeOf(pathIn(QStringLiteral("outside"))).size(), 5) << "nothing behind the link is touched";

    // The count stops at its limit and says "or more"; a name's own "%1"
    // stays; the English catalogue counts in the singular and the plural.
    writeFile(pathIn(QStringLiteral("big/a")), "a");
    writeFile(pathIn(QStringLiteral("big/b/c")), "c");
    // The folder holds a, b and b/c, so a full count gives 3. With a limit of 2 the walk stops
    // early and returns 2.
    EXPECT_EQ(TQBoxDeletion::countItems(pathIn(QStringLiteral("big")), 2), 2);
    EXPECT_EQ(TQBoxDeletion::countItems(pathIn(QStringLiteral("big"))), 3);
    // The count has reached the limit, so the real number may be higher and the text says so. The
    // name contains a placeholder of its own: filling in the name first and the count afterwards
    // would put the 2 into the name.
    EXPECT_EQ(TQBoxDeletion::question(QStringLiteral("50%1off"), 2, 2),
              QStringLiteral("ボックス「50%1off」を削除すると、そのフォルダと中にある 2 個以上の項目もすべて削除されます。\n"
                             "削除してもよろしいですか？"));
    // The catalogue applies to the whole process. It is switched back to Japanese at the end
    // because the other tests compare Japanese texts.
    ASSERT_TRUE(TQTranslation::install(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(TQBoxDeletion::question(QStringLiteral("Photos"), 1),
              QStringLiteral("Deleting the box \"Photos\" also deletes its folder and the 1 item in it.\n"
                             "Are you sure you want to delete it?"));
    EXPECT_EQ(TQBoxDeletion::question(QStringLiteral("Photos"), 3),
              QStringLiteral("Deleting the box \"Photos\" also deletes its folder and the 3 items in it.\n"
                             "Are you sure you want to delete it?"));
    EXPECT_EQ(TQBoxDeletion::question(QStringLiteral("50%1off"), 0),
              QStringLiteral("Deleting the box \"50%1off\" also deletes its folder.\nAre you sure you want to delete it?"));
    TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
}

TEST_F(ExplorerTest, BoxesReorderInTheOwnPaneWithTheReceiveOnlyBoxFirst)
{
    // The catalogue entry and the folder are made separately, and both before the pane opens, so
    // that its first reading already contains the fourth box.
    TQBoxManager::sharedManager()->createBox(QStringLiteral("Music"), true);
    QDir().mkpath(drive + QStringLiteral("/Music"));
    auto own = ownPane();
    auto names = [&] {
        QStringList n;
        for (const TQBoxInfo &box : own->boxes())
            n << box.name();
        return n;
    };
    ASSERT_EQ(names(), (QStringList{QStringLiteral("_RECVBOX"), QStringLiteral("Photos"), QStringLiteral("Work"),
                                    QStringLiteral("Music")}));
    TQBoxBarModel *model = own->boxBarModel();
    EXPECT_FALSE(model->canDragRow(0)) << "the receive-only box stays";
    EXPECT_FALSE(model->canDropAt(0)) << "nothing goes before it";
    // The first number is a row, the second a boundary between rows, from 0 above the first to the
    // number of rows below the last. A row touches the boundaries with its own number and with one
    // more, so moves to (2, 2) and (2, 3) would change nothing and are refused.
    EXPECT_FALSE(own->moveBox(0, 3));
    EXPECT_FALSE(own->moveBox(3, 0));
    EXPECT_FALSE(own->moveBox(2, 2)) << "onto its own place";
    EXPECT_FALSE(own->moveBox(2, 3)) << "just below itself";
    // Music (row 3) to the boundary before Photos (1): inserted at 1.
    ASSERT_TRUE(own->moveBox(3, 1));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("_RECVBOX"), QStringLiteral("Music"), QStringLiteral("Photos"),
                                    QStringLiteral("Work")}));
    EXPECT_EQ(own->selectedBoxInfo().name(), QStringLiteral("Music")) << "the moved box is current";
    EXPECT_EQ(own->currentDir(), drive + QStringLiteral("/Music"));
    // Photos (row 2) to the end boundary (4): a < b, inserted at 3.
    ASSERT_TRUE(own->moveBox(2, 4));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("_RECVBOX"), QStringLiteral("Music"), QStringLiteral("Work"),
                                    QStringLiteral("Photos")}));
    // The catalogue keeps the order: a new pane shows it.
    auto again = ownPane();
    QStringList fresh;
    for (const TQBoxInfo &box : again->boxes())
        fresh << box.name();
    EXPECT_EQ(fresh, names());
}

// The cancel has to arrive while the copy is running. paste() does not return before that, so the
// button is pressed from a timer that runs in the copy window's event loop.
TEST_F(ExplorerTest, CancelInTheCopyWindowLeavesNothingPartialUnderARealName)
{
    // 48 MiB, so that the copy is still going on when the timer, firing every millisecond, finds
    // the window visible.
    writeFile(b->path(QStringLiteral("Pub/huge.bin")), noise(48 * 1024 * 1024, 9));
    auto pane = memberPane(*b);
    auto own = ownPane();
    pane->selectNames({QStringLiteral("huge.bin")});
    pane->doCopy();
    QTimer poll;
    bool cancelled = false;
    // Has to be set before paste(), which opens the window. The hook and the timer use locals of
    // this test by reference, so paste() must finish within the test; TearDown removes the hook
    // afterwards.
    TQCopyingWindowController::setOpenedHook([&](TQCopyingWindowController *window) {
        poll.setInterval(1);
        // The window is the context of the connection, so no tick reaches the lambda once the
        // window is destroyed.
        QObject::connect(&poll, &QTimer::timeout, window, [&, window] {
            if (!cancelled && window->isVisible()) {
                // Set before the click, because handling the click may let events run, and another
                // tick must not press the button again.
                cancelled = true;
                window->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            }
        });
        poll.start();
    });
    own->paste();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(QFile::exists(drive + QStringLiteral("/Photos/huge.bin"))) << "no half file under the real name";
    EXPECT_TRUE(QFile::exists(b->path(QStringLiteral("Pub/huge.bin"))));
}

// Calls the copy directly instead of pasting, so that its false result can be checked along with
// the alert and the untouched target folder.
TEST_F(ExplorerTest, ACopyThatCannotFitIsRefusedBeforeAnyByteMoves)
{
    // A sparse file larger than the whole free space here: the member
    // lists its full size, and the disk holds no more than a few blocks.
    const quint64 free = QStorageInfo(pathIn(QString())).bytesAvailable();
    QFile sparse(b->path(QStringLiteral("Pub/sparse.img")));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // resize() sets the length without writing the contents, so on a file system with sparse files
    // it takes hardly any space. It is done before the pane opens, so the listing already carries
    // the full size.
    ASSERT_TRUE(sparse.resize(qint64(free + (1ull << 30))));
    sparse.close();
    auto pane = memberPane(*b);
    auto own = ownPane();
    pane->selectNames({QStringLiteral("sparse.img")});
    const auto items = pane->selectedFileList();
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(TQCopyingWindowController::copyFilesFromPathList(items, b->address(), own->currentDir(), QString(), false));
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    const QString said = frontEnd.alerts().first().message.source();
    // The size is put through the same formatting as in the message, so the digits and separators
    // match whatever the free space happens to be.
    EXPECT_TRUE(said.contains(TQCopyJob::formatNumber(qint64(free + (1ull << 30))))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("空き容量"))) << qPrintable(said);
    // Hidden entries are included, so an unfinished file under a name starting with a dot would be
    // found as well.
    const QStringList left = QDir(own->currentDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(u','));
}

// Both names exist on C already. Keeping both is answered once with the check box ticked and has
// to cover the second file without another window.
TEST_F(ExplorerTest, AClashAsksAndKeepBothAppliesToAll)
{
    writeFile(b->path(QStringLiteral("Pub/one.txt")), "new1");
    writeFile(b->path(QStringLiteral("Pub/two.txt")), "new2");
    writeFile(c->path(QStringLiteral("Pub/one.txt")), "old1");
    writeFile(c->path(QStringLiteral("Pub/two.txt")), "old2");
    auto fromB = memberPane(*b);
    auto toC = memberPane(*c, 3);
    fromB->selectAll();
    fromB->doCopy();
    ModalAnswers answers;
    // Queued before paste(), which does not return until the window is answered. noButton means
    // keeping both here, and true ticks the check box that extends the answer to the remaining
    // clashes.
    answers.buttons = {{QStringLiteral("noButton"), true}};
    toC->paste();
    EXPECT_EQ(answers.seen, QStringList{QStringLiteral("CopyFileOverwriteConfirmWindow")}) << "asked once";
    EXPECT_EQ(fileBytes(c->path(QStringLiteral("Pub/one.txt"))), QByteArray("old1"));
    // The number goes in front of the extension, so the copy stays a .txt file, and the file that
    // was there keeps its name and bytes.
    EXPECT_EQ(fileBytes(c->path(QStringLiteral("Pub/one 2.txt"))), QByteArray("new1"));
    EXPECT_EQ(fileBytes(c->path(QStringLiteral("Pub/two 2.txt"))), QByteArray("new2"));
    // Replace, for one file only.
    fromB->selectNames({QStringLiteral("one.txt")});
    fromB->doCopy();
    // The first paste used up the list, so a new answer is queued. yesButton writes over the
    // existing file, so no further numbered copy is needed for this one.
    answers.buttons = {{QStringLiteral("yesButton"), false}};
    toC->paste();
    EXPECT_EQ(fileBytes(c->path(QStringLiteral("Pub/one.txt"))), QByteArray("new1"));
}

// The folder holds a.bin, b.bin and the folder empty, which makes 3 items. Folders add nothing to
// the size, so the total is 1000 + 1000 = 2000 bytes, and 2000 / 1024 = 1.95 is shown as 2.0 KiB.
TEST_F(ExplorerTest, GetInfoCountsAMembersFolderInTheBackground)
{
    writeFile(b->path(QStringLiteral("Pub/docs/a.bin")), QByteArray(1000, 'a'));
    writeFile(b->path(QStringLiteral("Pub/docs/b.bin")), QByteArray(1000, 'b'));
    QDir().mkpath(b->path(QStringLiteral("Pub/docs/empty")));
    auto pane = memberPane(*b);
    pane->selectNames({QStringLiteral("docs")});
    TQGetInfoWindowController info(pane->selectedFileInfo(), b->address());
    EXPECT_EQ(info.windowTitle(), QStringLiteral("docsの情報"));
    // Values are looked up by the whole label as it appears in the window, including the wide
    // space in front and the colon.
    EXPECT_EQ(info.value(QStringLiteral("　場所：")), QStringLiteral("/Pub/docs"));
    ASSERT_TRUE(spin([&] { return !info.counting(); }));
    // Delivers what may still be queued for the window when the count ends, so that the number and
    // the texts are read in their final state.
    QApplication::processEvents();
    EXPECT_EQ(info.itemCount(), 3);
    EXPECT_EQ(info.totalSize(), 2000);
    EXPECT_EQ(info.value(QStringLiteral("サイズ：")), QStringLiteral("2,000 バイト（2.0 KiB）、3 項目の合計"));
}

// A member that takes its time over its answers (a relay holds each
// command's conversation before it reaches the member): the pane's file
// commands wait for it off the window thread. While the answer is held the
// command has returned, the window's events are served, the pane refuses a
// second file command, and the answer shows once it comes.
TEST_F(ExplorerTest, FileCommandsWaitForASlowMemberWhileTheWindowGoesOn)
{
    writeFile(b->path(QStringLiteral("Pub/one.txt")), "1");
    writeFile(b->path(QStringLiteral("Pub/two.txt")), "2");
    // The relay passes conversations on to B but is reached at an address of its own. It listens
    // on B's port because the pane takes the port from the common setting.
    TestRelay relay(b->address(), b->port());
    ASSERT_TRUE(relay.listen(QStringLiteral("127.0.14.9"), b->port()));
    // The pane knows only the relay's address. The files still live at B, so the checks on disk
    // keep using B's paths.
    TQExplorerViewController pane(TQExplorerViewController::Member, relay.address(), 1);
    pane.resize(700, 480);
    pane.show();
    ASSERT_TRUE(spin([&] { return !pane.loading() && pane.currentDir() == u"/Pub"; })) << qPrintable(pane.errorText());

    struct Case
    {
        const char *what;
        // Number of the command whose conversation the relay stops. It has to match what act()
        // sends, or waitHeld() has nothing to wait for.
        quint8 command; // the conversation held
        std::function<void()> act;
        // Looks for the finished result. It must be false while the answer is held and true after
        // the release, so it is used in both directions.
        std::function<bool()> shown;
    };
    // The cases build on one another in this order: two.txt gets its alias in the third and is
    // deleted in the fourth, and the folder made in the first stays to the end.
    const Case cases[] = {
        {"new folder", 6, [&] { pane.createFolder(); },
         [&] {
             return QFileInfo(b->path(QStringLiteral("Pub/名称未設定フォルダ"))).isDir()
                    && shownNames(pane).contains(QStringLiteral("名称未設定フォルダ"));
         }},
        {"rename", 9,
         [&] {
             pane.selectNames({QStringLiteral("one.txt")});
             pane.endPathEditing(QStringLiteral("uno.txt"));
         },
         [&] { return QFile::exists(b->path(QStringLiteral("Pub/uno.txt"))) && shownNames(pane).contains(QStringLiteral("uno.txt")); }},
        {"new alias", 12,
         [&] {
             pane.selectNames({QStringLiteral("two.txt")});
             pane.createAlias();
         },
         [&] { return shownNames(pane).contains(QStringLiteral("two.txt のエイリアス")); }},
        {"delete", 8,
         [&] {
             pane.selectNames({QStringLiteral("two.txt")});
             frontEnd.answerAlerts({TQAlertAnswer::Alternate});
             pane.moveToTrush();
         },
         [&] { return !QFile::exists(b->path(QStringLiteral("Pub/two.txt"))) && !shownNames(pane).contains(QStringLiteral("two.txt")); }},
    };
    // Within this loop c is the current case and hides the fixture's member C, which this test
    // does not use.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the command is given, so that its conversation cannot slip through before the
        // relay is told to hold it.
        relay.holdAtConversation(c.command, 1);
        c.act(); // returns with the member's answer still to come
        ASSERT_TRUE(relay.waitHeld());
        EXPECT_TRUE(pane.fileCommandRunning());
        bool served = false;
        // A timer of zero length fires only when the event loop runs, so the flag shows that the
        // command has handed control back to the window.
        QTimer::singleShot(0, [&] { served = true; });
        EXPECT_TRUE(spin([&] { return served; })) << "the window's events are served meanwhile";
        // The next command waits for the answer: no other folder is made.
        const auto folders = [&] { return relay.conversations().count(quint8(6)); };
        // Taken while the command is held. In the new folder case its own conversation is meant to
        // be in this number already, so whatever is added later would come from the extra call
        // below.
        const qsizetype asked = folders();
        // Given while another command is running, this call is dropped, not put off: the number of
        // folder conversations is compared after the release and after the pane has settled, when
        // a postponed one would have gone out.
        pane.createFolder();
        EXPECT_FALSE(c.shown());
        relay.release();
        EXPECT_TRUE(spin([&] { return !pane.fileCommandRunning() && c.shown(); }));
        ASSERT_TRUE(settle(pane));
        EXPECT_EQ(folders(), asked);
    }
}

namespace {
// The desktop's file manager on the test's own session bus, holding its
// answer to "show the properties" until told to give it.
class HoldingFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // The object is exported before the name is claimed, so a caller that sees the name also finds
    // the object behind it. The result is false if either step fails, for example when another
    // program already owns the name. The connection is kept because the late reply has to go out
    // through it.
    bool registerOn(QDBusConnection bus)
    {
        m_bus = bus;
        return bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
               && bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    // The reverse of the registration: the name goes first, so that no new call is led to an
    // object being withdrawn.
    void unregisterFrom(QDBusConnection bus)
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
    // Sends an empty reply to the stored call, which ends the caller's wait. It needs a call to
    // have arrived, so the test waits until asked is filled before using it.
    void answer() { m_bus.send(m_held.createReply()); }
    // Addresses from the last call. Empty until one arrives, so it also serves as the sign that
    // the pane's request has reached the bus.
    QStringList asked;

public Q_SLOTS:
    // Exported because it is a public slot. Its name and its two parameters form the method
    // callers look for on the bus, so the second one has to stay although it is not used here.
    void ShowItemProperties(const QStringList &uris, const QString &)
    {
        // Without this Qt would answer by itself as soon as the slot returns, and the caller would
        // never have to wait. The message is copied because it is available from the context only
        // while the call is being handled.
        setDelayedReply(true);
        m_held = message();
        asked = uris;
    }

private:
    // The type has no default constructor, so it starts as a connection with an empty name and is
    // replaced in registerOn().
    QDBusConnection m_bus{QString()};
    QDBusMessage m_held;
};
} // namespace

// Information on one of this computer's files is the file manager's to
// show; while it takes its time the pane goes on, the entry waits, and
// our own window is not shown once it has answered.
TEST_F(ExplorerTest, GetInfoOnALocalFileWaitsForTheFileManagerWithTheWindowGoingOn)
{
    // A connection of its own, as another program's would be: the pane's
    // call travels through the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    ASSERT_TRUE(bus.isConnected());
    HoldingFileManager manager;
    ASSERT_TRUE(manager.registerOn(bus)) << qPrintable(bus.lastError().message());
    writeFile(drive + QStringLiteral("/Photos/photo.jpg"), "jpeg");
    auto own = ownPane();
    own->reloadFileSystem();
    ASSERT_TRUE(spin([&] { return shownNames(*own).contains(QStringLiteral("photo.jpg")); }));
    own->selectNames({QStringLiteral("photo.jpg")});
    own->getInfo(); // returns with the file manager's answer still to come
    // Waits for the request itself. From here on the pane is known to be waiting, so the checks
    // that follow look at the time between question and answer.
    ASSERT_TRUE(spin([&] { return !manager.asked.isEmpty(); }));
    EXPECT_EQ(manager.asked, QStringList{QUrl::fromLocalFile(drive + QStringLiteral("/Photos/photo.jpg")).toString()});
    EXPECT_TRUE(own->fileCommandRunning()) << "the entry waits for the answer";
    // Our own information window must not come up early either, while it is still open whether the
    // file manager will answer.
    EXPECT_FALSE(QApplication::activeModalWidget());
    manager.answer();
    EXPECT_TRUE(spin([&] { return !own->fileCommandRunning(); }));
    EXPECT_FALSE(QApplication::activeModalWidget()) << "the file manager showed it: no window of ours";
    manager.unregisterFrom(bus);
    // Qt keeps a named connection until it is told to drop it, so the name is released here for a
    // later use in the same process.
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

// The information window counts a slow member's folder with the window up;
// closed while the member still holds its listing, the count is called off
// and its answer goes nowhere.
TEST_F(ExplorerTest, GetInfoCountsASlowMembersFolderAndAClosedWindowDropsTheCount)
{
    writeFile(b->path(QStringLiteral("Pub/docs/a.bin")), QByteArray(1000, 'a'));
    writeFile(b->path(QStringLiteral("Pub/docs/b.bin")), QByteArray(1000, 'b'));
    TestRelay relay(b->address(), b->port());
    ASSERT_TRUE(relay.listen(QStringLiteral("127.0.14.9"), b->port()));
    TQExplorerViewController pane(TQExplorerViewController::Member, relay.address(), 1);
    pane.show();
    ASSERT_TRUE(spin([&] { return !pane.loading() && pane.currentDir() == u"/Pub"; })) << qPrintable(pane.errorText());
    pane.selectNames({QStringLiteral("docs")});
    const TQFileSystemItemPtr docs = pane.selectedFileInfo();
    ASSERT_TRUE(docs);

    // Set after docs has been selected, so the listing that filled the pane is already done and
    // the one held is the count's own.
    relay.holdAtConversation(3, 1);
    {
        // Lives in a block of its own, so that it is destroyed while the relay still holds the
        // answer to its count.
        TQGetInfoWindowController info(docs, relay.address());
        info.show();
        ASSERT_TRUE(relay.waitHeld());
        bool served = false;
        QTimer::singleShot(0, [&] { served = true; });
        EXPECT_TRUE(spin([&] { return served; }));
        EXPECT_TRUE(info.counting());
        EXPECT_EQ(info.itemCount(), 0);
        info.close();
        // Closing ends the count at once from the window's side; it does not wait for the member,
        // whose answer is still held here.
        EXPECT_FALSE(info.counting());
    }
    // The called-off count ends without reaching the window that is gone
    // (while the next window counts).
    relay.release();

    relay.holdAtConversation(3, 1);
    TQGetInfoWindowController info(docs, relay.address());
    info.show();
    ASSERT_TRUE(relay.waitHeld());
    EXPECT_TRUE(info.counting());
    relay.release();
    ASSERT_TRUE(spin([&] { return !info.counting(); }));
    // Two files, so 2. An answer from the dropped count that found its way into this window would
    // not leave the number at that.
    EXPECT_EQ(info.itemCount(), 2);
    EXPECT_EQ(info.value(QStringLiteral("サイズ：")), QStringLiteral("2,000 バイト（2.0 KiB）、2 項目の合計"));
}

// Drives the three dialogs without showing them, through their own check methods and fields, and
// reads back whether they closed and with what answer.
TEST_F(ExplorerTest, BoxDialogsCheckTheirNamesAndTheAllBoxIsTriState)
{
    TQPublishBoxSelectionWindowController select;
    // Photos published, Work not: mixed.
    EXPECT_EQ(select.allCheckButton()->checkState(), Qt::PartiallyChecked);
    // Row 0 is Photos and row 1 is Work. Ticking Work makes both ticked, so the common box is
    // fully checked; unticking Photos next brings it back to mixed.
    select.setChecked(1, true);
    EXPECT_EQ(select.allCheckButton()->checkState(), Qt::Checked);
    select.setChecked(0, false);
    EXPECT_EQ(select.allCheckButton()->checkState(), Qt::PartiallyChecked);
    select.allCheckButton()->click();
    EXPECT_EQ(select.allCheckButton()->checkState(), Qt::Checked) << "a click out of mixed turns all on";
    select.allCheckButton()->click();
    EXPECT_EQ(select.allCheckButton()->checkState(), Qt::Unchecked) << "mixed is not offered again";
    // Both rows are unticked by now, so saving has to withdraw Photos, which was published at the
    // start, and leave Work as it was.
    select.save();
    for (const TQBoxInfo &box : TQBoxManager::sharedManager()->list())
        EXPECT_EQ(box.open(), 0) << qPrintable(box.name());

    TQNewBoxCreationWindowController make;
    // Spaces alone count as no name. Each refused attempt raises one alert and leaves the dialog
    // open, so the field can simply be filled again.
    make.field()->setText(QStringLiteral("   "));
    make.checkAndClose();
    make.field()->setText(QStringLiteral("Photos"));
    make.checkAndClose();
    ASSERT_EQ(frontEnd.alerts().size(), 2);
    EXPECT_EQ(frontEnd.alerts().at(0).message, QStringLiteral("ボックス名を入力してください"));
    EXPECT_EQ(frontEnd.alerts().at(1).message, QStringLiteral("既に同じボックス名が存在します"));
    EXPECT_FALSE(make.closed());
    make.field()->setText(QStringLiteral("Fresh"));
    make.checkAndClose();
    EXPECT_TRUE(make.closed());
    EXPECT_EQ(make.boxName(), QStringLiteral("Fresh"));

    TQBoxNameChangeWindowController rename(QStringLiteral("Photos"));
    // Changing a name and creating a box report a clash in slightly different words; this text
    // ends with a full stop and the one for a new box does not.
    rename.field()->setText(QStringLiteral("Work"));
    rename.checkAndClose();
    EXPECT_EQ(frontEnd.alerts().last().message, QStringLiteral("既に同じボックス名が存在します。"));
    EXPECT_EQ(frontEnd.alerts().last().title, QStringLiteral("ボックス名変更"));
    // The box itself is in the catalogue under this name, so the comparison with the old name has
    // to come before the search for duplicates. Otherwise the box would clash with itself.
    rename.field()->setText(QStringLiteral("Photos"));
    rename.checkAndClose();
    EXPECT_TRUE(rename.closed());
    EXPECT_EQ(rename.answer(), TQWindowAnswer::Cancel) << "the same name is a cancel";
}

// What the catalogue, its order file or another member could not carry is
// refused when the dialog's OK is pressed, saying which characters.
TEST_F(ExplorerTest, BoxDialogsRefuseNamesTheCatalogueCannotCarry)
{
    // The real button is pressed instead of calling checkAndClose(), so its connection to the
    // check is covered too.
    const auto okOf = [](QWidget *dialog) {
        return dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    };
    // Runs the same names in both languages. The forbidden character is filled into the message,
    // so it has to appear in either wording.
    for (const auto &[locale, message] :
         {std::pair{QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("ボックス名に使えない文字（;）が含まれています。")},
          std::pair{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("A box name cannot contain these characters: ;")}}) {
        SCOPED_TRACE(locale.name().toStdString());
        TQTranslation::install(locale);
        TQNewBoxCreationWindowController make;
        QTest::keyClicks(make.field(), QStringLiteral("x;y"));
        okOf(&make)->click();
        EXPECT_FALSE(make.closed());
        EXPECT_EQ(frontEnd.alerts().last().message, message);

        TQBoxNameChangeWindowController rename(QStringLiteral("Photos"));
        QTest::keyClicks(rename.field(), QStringLiteral("a;b"));
        // Typing is not filtered: the field accepts the semicolon, and the refusal comes with OK.
        // The field also holds nothing but what was typed, without the old name in front.
        EXPECT_EQ(rename.field()->text(), QStringLiteral("a;b"));
        okOf(&rename)->click();
        EXPECT_FALSE(rename.closed());
        EXPECT_EQ(frontEnd.alerts().last().message, message);
    }
    TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
    // Characters that can be seen are listed as they are and the tab by its code, because it would
    // be invisible in the message.
    EXPECT_EQ(TQNewBoxCreationWindowController::refusal(QStringLiteral("a;b\tc")),
              QStringLiteral("ボックス名に使えない文字（; U+0009）が含まれています。"));
    // The refused name must not have reached the catalogue through either language's attempt.
    EXPECT_FALSE(TQBoxManager::sharedManager()->searchBox(QStringLiteral("x;y")));
}

// The data folder is passed in, so the applications installed on the machine running the test play
// no part.
TEST_F(ExplorerTest, TheApplicationChooserReadsTheDesktopFilesForTheType)
{
    const QString data = pathIn(QStringLiteral("xdg"));
    writeFile(data + QStringLiteral("/applications/viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer --open %f\nMimeType=text/plain;\n");
    writeFile(data + QStringLiteral("/applications/hidden.desktop"),
              "[Desktop Entry]\nType=Application\nName=Hidden\nExec=h %f\nNoDisplay=true\nMimeType=text/plain;\n");
    writeFile(data + QStringLiteral("/applications/quoted.desktop"),
              "[Desktop Entry]\nType=Application\nName=Quoted\nExec=\"/opt/my app/run\" %U\nMimeType=image/png;\n");
    const auto apps = TQApplicationChooser::applicationsIn({data});
    // Three files and two results: the entry with NoDisplay is left out. The list takes in every
    // type, as the image and the text application are both in it.
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].name, QStringLiteral("Quoted"));
    // The quotes in the Exec line hold a path with a space together as one argument and are
    // dropped themselves. %U is replaced by an address, so the space in the file name becomes %20,
    // whereas %f in the other entry gives the plain path.
    EXPECT_EQ(apps[0].command(QStringLiteral("/tmp/a b.png")),
              (QStringList{QStringLiteral("/opt/my app/run"), QStringLiteral("file:///tmp/a%20b.png")}));
    EXPECT_EQ(apps[1].command(QStringLiteral("/tmp/$(rm -rf x).txt")),
              (QStringList{QStringLiteral("viewer"), QStringLiteral("--open"), QStringLiteral("/tmp/$(rm -rf x).txt")}))
        << "the path is one argument, never seen by a shell";
}

} // namespace

TEST_F(ExplorerTest, SearchFindsAMembersNamesOffTheWindowThreadAndAnEmptyTextRestoresTheListing)
{
    writeFile(b->path(QStringLiteral("Pub/xABCy.txt")), "1");
    writeFile(b->path(QStringLiteral("Pub/sub/abc deep.txt")), "2");
    writeFile(b->path(QStringLiteral("Pub/sub/bat.txt")), "3");
    writeFile(b->path(QStringLiteral("Priv/abc secret.txt")), "no");
    auto pane = memberPane(*b);
    // Kept to compare with the listing that an empty search text has to bring back.
    const QStringList listing = shownNames(*pane);
    struct Case
    {
        const char *text;
        QStringList found;
    };
    // Words are separated by spaces, and a name matches if it contains each of them, in any order
    // and regardless of case: "a b" finds bat.txt, where the b comes first. The literal with the
    // wide space is split in two because d and e are hexadecimal digits and would otherwise be
    // read as part of the escape before them.
    const Case cases[] = {
        {"abc", {QStringLiteral("abc deep.txt"), QStringLiteral("xABCy.txt")}},
        {"a b", {QStringLiteral("abc deep.txt"), QStringLiteral("bat.txt"), QStringLiteral("xABCy.txt")}},
        {"ABC\xe3\x80\x80" "deep", {QStringLiteral("abc deep.txt")}}, // the ideographic space separates too
        {"abc ", {}},                                                   // a trailing space finds nothing
        {"secret", {}},                                                 // never outside the shown folder
    };
    for (const Case &c : cases) {
        pane->beginSearch(QString::fromUtf8(c.text));
        // The answer arrives through the event loop: the call did not wait.
        EXPECT_TRUE(pane->searching()) << c.text;
        ASSERT_TRUE(settle(*pane)) << c.text;
        QStringList found = shownNames(*pane);
        // Sorted so that the comparison does not depend on the order in which the pane shows the
        // hits.
        found.sort();
        EXPECT_EQ(found, c.found) << c.text;
        EXPECT_EQ(pane->boxNameText(), QStringLiteral("検索結果：（/Pub）")) << c.text;
        EXPECT_TRUE(pane->errorText().isEmpty()) << qPrintable(pane->errorText());
    }
    // A result opens at its own place on the member.
    pane->beginSearch(QStringLiteral("deep"));
    ASSERT_TRUE(settle(*pane));
    pane->selectNames({QStringLiteral("abc deep.txt")});
    ASSERT_TRUE(pane->selectedFileInfo());
    // The hit lies one folder below the one searched. Its full path has to name that folder and
    // not /Pub, or opening it would go to the wrong place.
    EXPECT_EQ(pane->selectedFileInfo()->fullPath(), QStringLiteral("/Pub/sub/abc deep.txt"));

    pane->beginSearch(QString());
    // The listing is compared inside the wait, so results still on display do not pass for the
    // restored folder.
    ASSERT_TRUE(spin([&] { return !pane->loading() && shownNames(*pane) == listing; }));
    EXPECT_EQ(pane->boxNameText(), QStringLiteral("Pub"));

    // A search given up by opening a folder shows nothing afterwards.
    pane->beginSearch(QStringLiteral("abc"));
    pane->openDir(QStringLiteral("/Pub/sub"));
    ASSERT_TRUE(settle(*pane));
    QApplication::processEvents();
    QStringList sub = shownNames(*pane);
    sub.sort();
    EXPECT_EQ(sub, (QStringList{QStringLiteral("abc deep.txt"), QStringLiteral("bat.txt")}));
}

TEST_F(ExplorerTest, TheOwnPaneSearchesItsDiskAndNamesTheFolderFromTheDrive)
{
    writeFile(drive + QStringLiteral("/Photos/docs/Holiday abc.jpg"), "j");
    writeFile(drive + QStringLiteral("/Photos/abc.png"), "p");
    writeFile(drive + QStringLiteral("/Work/abc.doc"), "w");
    auto own = ownPane();
    ASSERT_EQ(own->currentDir(), drive + QStringLiteral("/Photos"));
    own->openDir(drive + QStringLiteral("/Photos/docs"));
    ASSERT_TRUE(settle(*own));
    own->beginSearch(QStringLiteral("ABC"));
    ASSERT_TRUE(settle(*own));
    EXPECT_EQ(shownNames(*own), QStringList{QStringLiteral("Holiday abc.jpg")});
    // The folder is named from the drive down, box first, and not by its full path on this
    // computer.
    EXPECT_EQ(own->boxNameText(), QStringLiteral("検索結果：（Photos/docs）"));
    own->moveParent();
    ASSERT_TRUE(settle(*own));
    own->beginSearch(QStringLiteral("abc"));
    ASSERT_TRUE(settle(*own));
    QStringList found = shownNames(*own);
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("Holiday abc.jpg"), QStringLiteral("abc.png")}));
    // An alias of a folder above is not entered: the walk ends.
    ASSERT_TRUE(QFile::link(drive + QStringLiteral("/Photos"), drive + QStringLiteral("/Photos/docs/loop")));
    own->beginSearch(QStringLiteral("abc"));
    ASSERT_TRUE(settle(*own));
    EXPECT_EQ(shownNames(*own).size(), 2);
}

// What a member answers to a search is hostile: only a one-component name
// in a folder at or below the one searched becomes an item.
TEST(ExplorerSearchResults, OnlyNamesWithinTheSearchedFolderBecomeItems)
{
    struct Case
    {
        const char *item;
        const char *fullPath; // empty: refused
    };
    // The member writes folders with backslashes, and one at the end is accepted. \PubX is refused
    // although it begins with \Pub, so the comparison has to go by whole components, and a folder
    // containing ".." is refused whatever it would lead to. An item without a folder is refused
    // too.
    const Case cases[] = {
        {R"(name="a.txt" type="2" size="3" dir="\Pub")", "/Pub/a.txt"},
        {R"(name="b.txt" type="2" size="3" dir="\Pub\sub")", "/Pub/sub/b.txt"},
        {R"(name="d" type="1" size="0" dir="\Pub\")", "/Pub/d"},
        {R"(name=".." type="1" size="0" dir="\Pub")", ""},
        {R"(name="." type="1" size="0" dir="\Pub")", ""},
        {R"(name="x/y" type="2" size="0" dir="\Pub")", ""},
        {R"(name="x\y" type="2" size="0" dir="\Pub")", ""},
        {R"(name="" type="2" size="0" dir="\Pub")", ""},
        {R"(name="e.txt" type="2" size="0" dir="\Pub\..\Priv")", ""},
        {R"(name="f.txt" type="2" size="0" dir="\Priv")", ""},
        {R"(name="g.txt" type="2" size="0" dir="\PubX")", ""},
        {R"(name="h.txt" type="2" size="0" dir="\")", ""},
        {R"(name="i.txt" type="2" size="0")", ""},
    };
    for (const Case &c : cases) {
        const QString doc = QStringLiteral("<?xml version=\"1.0\" ?><search_result><item ")
                            + QString::fromUtf8(c.item) + QStringLiteral("/></search_result>");
        const TQFileSystemItemList items =
            TQExplorerViewController::searchResultItems(doc, QStringLiteral("/Pub"), QStringLiteral("127.0.14.2"));
        if (!*c.fullPath) {
            EXPECT_TRUE(items.isEmpty()) << c.item;
            // Nothing more to compare for a refused item; reading items[0] of an empty list would
            // not be allowed.
            continue;
        }
        ASSERT_EQ(items.size(), 1) << c.item;
        EXPECT_EQ(items[0]->fullPath(), QString::fromUtf8(c.fullPath)) << c.item;
        EXPECT_EQ(items[0]->ipAddress(), QStringLiteral("127.0.14.2"));
    }
    // Names show as they are: markup in a name is text, never a format.
    const TQFileSystemItemList odd = TQExplorerViewController::searchResultItems(
        QStringLiteral("<search_result><item name=\"&lt;b&gt;x &amp;amp; y\" type=\"2\" dir=\"\\Pub\"/></search_result>"),
        QStringLiteral("/Pub"), {});
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(odd[0]->relativePath(), QStringLiteral("<b>x &amp; y"));
}

// Both menus are computed from a small state alone, so their entries can be checked without
// opening a menu.
TEST(ExplorerMenus, TheEntriesShownFollowThePanesState)
{
    using namespace TQExplorerMenus;
    const QList<int> all10{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct BoxCase
    {
        const char *what;
        // In order: whether the pane is disabled, whether it shows a member, what was clicked, and
        // whether that box is published.
        BoxBarState state;
        QList<int> shown;
        // Number of the entry with the check mark, 0 for none. It is 1 for a published and 2 for
        // an unpublished box of the catalogue.
        int checked;
    };
    const BoxCase boxCases[] = {
        {"disabled pane", {true, false, BoxClick::CatalogueBox, true}, {}, 0},
        {"disabled member pane", {true, true, BoxClick::CatalogueBox, true}, {}, 0},
        {"published catalogue box", {false, false, BoxClick::CatalogueBox, true}, all10, 1},
        {"unpublished catalogue box", {false, false, BoxClick::CatalogueBox, false}, all10, 2},
        {"receive-only box", {false, false, BoxClick::ReceiveBox, false}, {4, 7, 8, 9, 10}, 0},
        {"no row", {false, false, BoxClick::NoRow, false}, {8, 9, 10}, 0},
        // A member's box is never one of this computer's catalogue.
        {"member's box", {false, true, BoxClick::CatalogueBox, true}, {4, 7, 9, 10}, 0},
        {"member pane, no row", {false, true, BoxClick::NoRow, false}, {9, 10}, 0},
    };
    for (const BoxCase &c : boxCases) {
        const Shown shown = boxBarMenu(c.state);
        EXPECT_EQ(shown.entries, c.shown) << c.what;
        EXPECT_EQ(shown.checked, c.checked) << c.what;
        // Entry numbers start at 1, so the upper limit belongs to the range.
        for (int n : shown.entries)
            EXPECT_TRUE(n >= 1 && n <= BoxBarEntries) << c.what;
    }
    struct FolderCase
    {
        const char *what;
        FolderState state;
        QList<int> shown;
    };
    // The two menus share one numbering without overlap: 1 to 11 for an item and 12 to 17 for
    // empty space. A disabled pane offers neither.
    const FolderCase folderCases[] = {
        {"disabled, on an item", {true, true}, {}},
        {"disabled, empty space", {true, false}, {}},
        {"on an item", {false, true}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"empty space", {false, false}, {12, 13, 14, 15, 16, 17}},
    };
    for (const FolderCase &c : folderCases)
        EXPECT_EQ(folderMenu(c.state), c.shown) << c.what;
}

TEST_F(ExplorerTest, RefreshAsksTheRegistryForTheMemberAndDisablesThePaneWhenItIsGone)
{
    writeFile(b->path(QStringLiteral("Pub/a.txt")), "a");
    // Uses the whole tab instead of a bare pane, because the loss of a member has to show in the
    // tab's header and colour as well.
    TQPaneWidget tab(TQPaneWidget::Member, QStringLiteral("B"), b->address(), 3);
    tab.resize(700, 480);
    tab.show();
    TQExplorerViewController *pane = tab.explorer();
    ASSERT_TRUE(spin([&] { return !pane->loading() && pane->currentDir() == u"/Pub"; }));
    pane->refresh();
    // The look-up runs meanwhile; the window goes on.
    EXPECT_TRUE(pane->loading());
    ASSERT_TRUE(settle(*pane));
    EXPECT_FALSE(pane->disabled());
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    EXPECT_EQ(shownNames(*pane), QStringList{QStringLiteral("a.txt")});
    // The member's record, as it answered, is the pane's again.
    EXPECT_FALSE(pane->accountName().isEmpty());

    b->killNow();
    pane->refresh();
    // Waits for disabled() and not for the end of loading, since it is this change of state that
    // the failed look-up has to bring about.
    ASSERT_TRUE(spin([&] { return pane->disabled(); }));
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_EQ(frontEnd.alerts().last().title, QStringLiteral("エラー"));
    EXPECT_EQ(frontEnd.alerts().last().message,
              QStringLiteral("通信エラーが発生しました。\nメンバーと応答が取れなくなっている可能性があります。"));
    // The tab was opened with colour 3. When the member is gone, the pane and the tab both change
    // to 7.
    EXPECT_EQ(pane->colorIndex(), 7);
    EXPECT_FALSE(pane->hasParent());
    // The tab says so as well.
    EXPECT_TRUE(tab.isDisabled());
    EXPECT_EQ(tab.colorIndex(), 7);
    EXPECT_EQ(tab.headerText(), QStringLiteral("B（応答なし）"));
    // A disabled pane stays so: no reload, no second question.
    pane->refresh();
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_TRUE(pane->disabled());
}

#include "explorer_test.moc"
