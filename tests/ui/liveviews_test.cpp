// Panes that show what is on the disks now: changes made elsewhere come in
// without a key press, changes made here reach every pane that shows the
// folder, the member's name and colour follow the registry, the box bar
// follows the catalogue, and documents opened from a member are offered
// back to it when saved. Real members (velmora-cli serve) on loopback, the
// real windows offscreen.
#include "boxes/boxmanager.h"
#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "members/membermanager.h"
#include "tests/helpers/testmember.h"
#include "tests/support/application.h"
#include "tests/tools/cli_support.h"
#include "tests/ui/uitest_support.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/explorer/locationbar.h"
#include "ui/explorer/openeddocuments.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/mainwindow/tabstrip.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

// The condition is tested before the clock, so one that already holds returns true without running
// a single event, and one met during the last slice still counts. Between tests the loop runs the
// pending events of this thread for at most 5 ms, which is where the panes' timers and queued
// signals get their turn. After ms milliseconds it gives up with false, so callers have to check
// the result.
bool spin(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The rows are read through the sort model, so the names come in the order the pane shows them,
// not the order on disk. An invalid parent means the top level. A call such as shownNames(pane,
// shownIndex(pane, "A")) therefore lists the top level while no row A is there, and waits built on
// it have to ask for something the top level cannot satisfy.
QStringList shownNames(TQExplorerViewController &pane, const QModelIndex &parent = {})
{
    QStringList names;
    for (int row = 0; row < pane.sortModel()->rowCount(parent); ++row)
        names << pane.sortModel()->index(row, 0, parent).data().toString();
    return names;
}

// A plain QModelIndex does not survive changes to the model, so the tests look a row up again by
// name inside each wait rather than hold on to an index. Only direct children of parent are
// searched, and an invalid index comes back when none has the name.
QModelIndex shownIndex(TQExplorerViewController &pane, const QString &name, const QModelIndex &parent = {})
{
    for (int row = 0; row < pane.sortModel()->rowCount(parent); ++row) {
        const QModelIndex i = pane.sortModel()->index(row, 0, parent);
        if (i.data().toString() == name)
            return i;
    }
    return {};
}

// A pane that is not loading at the moment of the call passes at once, so this belongs directly
// after a call that starts a listing, such as openDir.
bool settle(TQExplorerViewController &pane)
{
    return spin([&] { return !pane.loading(); });
}

// What the desktop was asked to open.
class Opener : public QObject
{
    Q_OBJECT
public:
    // Paths pile up here until openDocument takes them out; an entry left behind would end the
    // next wait before its own document was opened.
    QStringList opened;
public Q_SLOTS:
    // QDesktopServices calls this by its name, which is why it has to be a slot of a QObject with
    // the meta-object code included at the end.
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

// Each test gets a fresh store, an own drive with two boxes and one running member, B. Tests write
// straight into the folders of the drive or of B to stand for work done elsewhere, and use the
// panes for work done here.
class LiveViewsTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // The global data is cleared before the new store goes in, so nothing an earlier test left
        // there is mixed with this one's.
        TQGlobalData::sharedManager()->reset();
        TQStoreError error;
        QDir().mkpath(pathIn(QStringLiteral("data")));
        auto store = TQStore::open(pathIn(QStringLiteral("data/Velmora.storedata")), error);
        ASSERT_TRUE(store) << qPrintable(error.description);
        TQGlobalData::sharedManager()->setManagedObjectContext(store);
        drive = pathIn(QStringLiteral("own"));
        writeTestDrive(drive, {{QStringLiteral("Photos"), true}, {QStringLiteral("Work"), false}});
        becomeServerMember(drive);
        TQGlobalData::sharedManager()->setInitialized(true);
        TQGlobalData::sharedManager()->setConnecting(false);
        b = std::make_unique<CliMember>(QStringLiteral("127.0.31.2"), pathIn(QStringLiteral("memberB")),
                                        QStringLiteral("bob"));
        // Name and colour are set before the start, and window() announces the same pair, Bob and
        // 1, so the rename test begins with both sides in agreement.
        b->userName = QStringLiteral("Bob");
        b->color = 1;
        bool up = false;
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = b->start(0);
        ASSERT_TRUE(up) << "the member did not start";
        // The port can be read only now: the member was started with 0, and the port it really
        // uses is known once it is up. Panes opened later need it to reach B.
        TQConfig::set(TQConfig::SharingPort, QString::number(b->port()));
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.31.1"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        QDir().mkpath(pathIn(QStringLiteral("scratch")));
        // Every file URL the program would hand to the desktop goes to the opener instead, so no
        // real application starts and the test learns the path of the local copy.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    }
    void TearDown() override
    {
        // The handler is registered for the whole process but points at a member of this fixture,
        // so it is taken away before the fixture goes. The open documents are forgotten next,
        // while B is still there, and the shared managers are emptied after B has gone. This also
        // runs when an assertion stopped SetUp halfway, when b may still be null.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        TQOpenedDocuments::instance()->forgetAll();
        b.reset();
        TQMemberManager::removeAll();
        TQFileOperationManager::setRemoteOperations(nullptr);
        TQBoxManager::sharedManager()->reset();
        TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
        TQGlobalData::sharedManager()->reset();
        setZuvoDrivePath(QString());
        SandboxedTest::TearDown();
    }

    std::unique_ptr<TQExplorerViewController> memberPane()
    {
        auto pane = std::make_unique<TQExplorerViewController>(TQExplorerViewController::Member, b->address(), 1);
        pane->resize(700, 480);
        pane->show();
        // Both halves are needed: a pane that has not begun its listing is not loading either, and
        // only the folder shows that the listing arrived. It is an EXPECT because the fatal ASSERT
        // macros cannot be used in a function that returns a value.
        EXPECT_TRUE(spin([&] { return !pane->loading() && pane->currentDir() == u"/Pub"; }))
            << qPrintable(pane->errorText());
        return pane;
    }
    // The main window with the own pane and B's pane, B's in front.
    std::unique_ptr<TQMainWindowController> window()
    {
        auto main = std::make_unique<TQMainWindowController>();
        main->resize(1000, 640);
        main->initialize();
        main->show();
        QApplication::setActiveWindow(main.get());
        // The member is announced by hand rather than found on the network, so the window's pane
        // for B carries the name Bob from the start. The panes made by memberPane() get only an
        // address.
        auto bob = std::make_shared<TQMemberInfo>();
        bob->setMemberId(QStringLiteral("bob"));
        bob->setMemberName(QStringLiteral("Bob"));
        bob->setMemberIp(b->address());
        bob->setTabColor(1);
        bob->setOnline(true);
        main->onMemberUpdate({bob});
        main->changeTabCount(1);
        main->naviToController(main->panes().last());
        TQExplorerViewController *pane = main->panes().last()->explorer();
        EXPECT_TRUE(spin([&] { return !pane->loading() && pane->currentDir() == u"/Pub"; }));
        return main;
    }

    // Opens B's file in the pane as the user does; the copy it made.
    QString openDocument(TQExplorerViewController &pane, const QString &name)
    {
        pane.selectNames({name});
        pane.open();
        if (!spin([&] { return !opener.opened.isEmpty(); }))
            return {};
        return opener.opened.takeLast();
    }
    bool offered() const
    {
        // The title is compared by its source text, so the answer does not depend on the language
        // the alert is shown in.
        for (const TQAlertRequest &a : frontEnd.alerts())
            if (a.title.source() == u"書類の保存")
                return true;
        return false;
    }
    // The front end keeps its alerts from case to case, so callers note the count first and
    // compare with that. Each match adds 1, since the comparison is a bool.
    int questions(const QString &title) const
    {
        int n = 0;
        for (const TQAlertRequest &a : frontEnd.alerts())
            n += a.title == title;
        return n;
    }

    QString drive;
    std::unique_ptr<CliMember> b;
    Opener opener;
};

} // namespace

TEST_F(LiveViewsTest, AChangeOnAMemberAppearsInTheShownPaneWithoutAKeyAndKeepsSelectionAndExpansion)
{
    struct Case
    {
        const char *what;
        int recheckMs;   // the setting
        bool reactivate; // the window comes to the front again
    } cases[] = {
        {"every few seconds", 150, false},
        {"when the window gains focus", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one member and one disk. Without this the second case would start with
        // new.txt and in-a2.txt already there, and its waits would prove nothing.
        QDir(b->path(QStringLiteral("Pub"))).removeRecursively();
        writeFile(b->path(QStringLiteral("Pub/a.txt")), "alpha");
        writeFile(b->path(QStringLiteral("Pub/A/in-a.txt")), "x");
        TQConfig::set(TQConfig::FolderRecheckMs, QString::number(c.recheckMs));
        auto main = window();
        TQExplorerViewController *pane = main->panes().last()->explorer();
        pane->listView()->setFocus();
        const QModelIndex a = shownIndex(*pane, QStringLiteral("A"));
        pane->listView()->expand(a);
        ASSERT_TRUE(spin([&] { return shownNames(*pane, shownIndex(*pane, QStringLiteral("A"))).size() == 1; }));
        pane->selectNames({QStringLiteral("a.txt")});
        // The item is held so that it can be compared by identity afterwards. A refresh that
        // rebuilt the list and selected a.txt again by name would show the same text but a
        // different object.
        const TQFileSystemItemPtr selected = pane->selectedFileInfo();
        ASSERT_TRUE(selected);
        const bool couldGoBack = pane->canBack();

        // Another member's work on B's disk.
        writeFile(b->path(QStringLiteral("Pub/new.txt")), "new");
        writeFile(b->path(QStringLiteral("Pub/A/in-a2.txt")), "z");
        // One file comes and one goes, so the folder A holds a single file before and after. A
        // count could not show the change, which is why the wait below compares the exact list.
        QFile::remove(b->path(QStringLiteral("Pub/A/in-a.txt")));
        QWidget elsewhere;
        if (c.reactivate) {
            // Activating a window that is already active changes nothing, so the focus first goes
            // to another window and the events run before it comes back.
            elsewhere.show();
            QApplication::setActiveWindow(&elsewhere);
            QApplication::processEvents();
            QApplication::setActiveWindow(main.get());
        }
        // The new file at the top and the changed content of the expanded row have to be visible
        // at the same moment; a refresh of the top level alone does not end the wait.
        ASSERT_TRUE(spin([&] {
            return shownNames(*pane).contains(QStringLiteral("new.txt"))
                   && shownNames(*pane, shownIndex(*pane, QStringLiteral("A"))) == QStringList{QStringLiteral("in-a2.txt")};
        })) << shownNames(*pane).join(u',').toStdString();
        EXPECT_EQ(pane->selectedFileInfo(), selected) << "the selected item is the same object";
        EXPECT_EQ(pane->selectedFileList().size(), 1);
        EXPECT_TRUE(pane->listView()->isExpanded(shownIndex(*pane, QStringLiteral("A"))));
        EXPECT_EQ(pane->canBack(), couldGoBack) << "no history step";
        EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub"));
        EXPECT_TRUE(frontEnd.alerts().isEmpty());
    }
}

TEST_F(LiveViewsTest, AChangeMadeHereReachesEveryPaneThatShowsTheFolder)
{
    writeFile(b->path(QStringLiteral("Pub/one.txt")), "1");
    writeFile(b->path(QStringLiteral("Pub/two.txt")), "2");
    writeFile(b->path(QStringLiteral("Pub/Sub/s.txt")), "s");
    // With 0 here, as in the focus case of the test above, the test does not lean on a short
    // recheck interval: what the other panes show should come from the action itself.
    TQConfig::set(TQConfig::FolderRecheckMs, QStringLiteral("0"));
    auto acting = memberPane();
    auto watching = memberPane();
    // A pane that shows the folder only as an expanded row.
    auto below = memberPane();
    // This pane shows Sub as its own folder, while the watching pane shows it as an expanded row
    // under Pub. One delete in Sub thus has to reach both kinds of view.
    below->openDir(QStringLiteral("/Pub/Sub"));
    ASSERT_TRUE(settle(*below));
    watching->listView()->expand(shownIndex(*watching, QStringLiteral("Sub")));
    ASSERT_TRUE(spin([&] { return shownNames(*watching, shownIndex(*watching, QStringLiteral("Sub"))).size() == 1; }));
    // The selection is on a file the rename does not touch, so it has to stay the same item while
    // its neighbour changes from one.txt to uno.txt.
    watching->selectNames({QStringLiteral("two.txt")});
    const TQFileSystemItemPtr selected = watching->selectedFileInfo();

    acting->selectNames({QStringLiteral("one.txt")});
    acting->endPathEditing(QStringLiteral("uno.txt"));
    ASSERT_TRUE(spin([&] { return shownNames(*watching).contains(QStringLiteral("uno.txt")); }));
    EXPECT_FALSE(shownNames(*watching).contains(QStringLiteral("one.txt")));
    EXPECT_EQ(watching->selectedFileInfo(), selected);

    acting->createFolder();
    ASSERT_TRUE(spin([&] { return shownNames(*watching).contains(QStringLiteral("名称未設定フォルダ")); }));

    // A delete in the sub-folder reaches the pane that shows it and the
    // expanded row of the other.
    acting->openDir(QStringLiteral("/Pub/Sub"));
    ASSERT_TRUE(settle(*acting));
    acting->selectNames({QStringLiteral("s.txt")});
    // The answer is queued before the action because the question comes up during it. Alternate is
    // the button that deletes; the default one cancels.
    frontEnd.answerAlerts({TQAlertAnswer::Alternate});
    acting->moveToTrush();
    ASSERT_TRUE(spin([&] { return shownNames(*below).isEmpty(); }));
    // If the row Sub had vanished, the lookup would fall back to the top level, which still holds
    // two.txt and uno.txt. An empty list therefore means the row is there and has no children.
    ASSERT_TRUE(spin([&] { return shownNames(*watching, shownIndex(*watching, QStringLiteral("Sub"))).isEmpty(); }));
    EXPECT_TRUE(watching->listView()->isExpanded(shownIndex(*watching, QStringLiteral("Sub"))));
}

TEST_F(LiveViewsTest, TheOwnPaneFollowsItsDisk)
{
    writeFile(drive + QStringLiteral("/Photos/a.jpg"), "a");
    writeFile(drive + QStringLiteral("/Photos/trip/b.jpg"), "b");
    TQExplorerViewController own(TQExplorerViewController::Own, QString(), 0);
    own.resize(700, 480);
    own.show();
    // The two rows are a.jpg and the folder trip; b.jpg lies inside trip and is not counted until
    // the row is expanded.
    ASSERT_TRUE(spin([&] { return !own.loading() && shownNames(own).size() == 2; }));
    own.listView()->expand(shownIndex(own, QStringLiteral("trip")));
    ASSERT_TRUE(spin([&] { return shownNames(own, shownIndex(own, QStringLiteral("trip"))).size() == 1; }));
    own.selectNames({QStringLiteral("a.jpg")});
    const TQFileSystemItemPtr selected = own.selectedFileInfo();

    // A member's copy arriving through the sharing server, a file manager:
    // nothing tells the pane but the disk.
    writeFile(drive + QStringLiteral("/Photos/c.jpg"), "c");
    // One file goes into the shown folder and one into the expanded sub-folder, so a watch on the
    // top folder alone would not be enough.
    writeFile(drive + QStringLiteral("/Photos/trip/d.jpg"), "d");
    ASSERT_TRUE(spin([&] {
        return shownNames(own).contains(QStringLiteral("c.jpg"))
               && shownNames(own, shownIndex(own, QStringLiteral("trip"))).contains(QStringLiteral("d.jpg"));
    }));
    QFile::remove(drive + QStringLiteral("/Photos/trip/b.jpg"));
    ASSERT_TRUE(spin([&] { return shownNames(own, shownIndex(own, QStringLiteral("trip"))) == QStringList{QStringLiteral("d.jpg")}; }));
    EXPECT_EQ(own.selectedFileInfo(), selected);
    EXPECT_FALSE(own.canBack());
}

TEST_F(LiveViewsTest, ARenamedMembersTabHeaderAndBoxBarTakeItsNewNameAndColour)
{
    TQConfig::set(TQConfig::FolderRecheckMs, QStringLiteral("0"));
    auto main = window();
    TQPaneWidget *tab = main->panes().last();
    TQExplorerViewController *pane = tab->explorer();
    ASSERT_EQ(tab->headerText(), QStringLiteral("Bob"));
    // The member renames itself and takes another colour.
    const int port = b->port();
    b->userName = QStringLiteral("Robert");
    b->color = 4;
    // The member has to come back on its old port, because the sharing port in the settings still
    // names it. The start is simply tried again until it succeeds or the time is up.
    ASSERT_TRUE(spin([&] { return b->start(port); }, 20000));
    // The next pass of the registry (as the member monitor makes it).
    ASSERT_TRUE(TQMemberManager::getZuvoMember(b->address()));
    ASSERT_TRUE(spin([&] { return tab->headerText() == u"Robert"; }));
    EXPECT_EQ(tab->colorIndex(), 4);
    ASSERT_FALSE(tab->tabStrip()->tabs().isEmpty());
    // The flag proves that the loop met a current tab; without it a strip with none would pass
    // with nothing compared.
    bool shown = false;
    for (const TQTabStrip::Tab &t : tab->tabStrip()->tabs())
        if (t.current) {
            shown = true;
            EXPECT_EQ(t.name, QStringLiteral("Robert"));
            EXPECT_EQ(t.colorIndex, 4);
        }
    EXPECT_TRUE(shown);
    EXPECT_EQ(pane->accountName(), QStringLiteral("Robert"));
    ASSERT_FALSE(pane->locationBar()->parts().isEmpty());
    EXPECT_EQ(pane->locationBar()->parts().first().text, QStringLiteral("Robert"));
    EXPECT_EQ(pane->boxBarModel()->colorIndex(), 4);
    EXPECT_EQ(pane->colorIndex(), 4);
    // The own pane's strip lists B's tab under its new name too.
    main->naviToController(main->panes().first());
    QApplication::processEvents();
    QStringList names;
    for (const TQTabStrip::Tab &t : main->panes().first()->tabStrip()->tabs())
        names << t.name;
    EXPECT_TRUE(names.contains(QStringLiteral("Robert"))) << names.join(u',').toStdString();
}

TEST_F(LiveViewsTest, TheBoxBarFollowsTheCatalogue)
{
    TQExplorerViewController own(TQExplorerViewController::Own, QString(), 0);
    own.resize(700, 480);
    own.show();
    ASSERT_TRUE(settle(own));
    // The boxes are read anew on each call, so the same lambda serves inside the waits and in the
    // failure message.
    auto names = [&] {
        QStringList list;
        for (const TQBoxInfo &box : own.boxes())
            list << box.name();
        return list;
    };
    ASSERT_EQ(names(), (QStringList{QStringLiteral("_RECVBOX"), QStringLiteral("Photos"), QStringLiteral("Work")}));
    TQBoxManager *boxes = TQBoxManager::sharedManager();
    // The steps build on each other and must stay in this order: Music is added at the end,
    // becomes Songs in the same place, and then Work goes, leaving _RECVBOX, Photos, Songs.
    // renameBox takes the new name first and the old one second.
    struct Step
    {
        const char *what;
        std::function<void()> change;
        QStringList want;
    } steps[] = {
        {"a new box", [&] { QDir().mkpath(drive + QStringLiteral("/Music")); boxes->createBox(QStringLiteral("Music"), true); },
         {QStringLiteral("_RECVBOX"), QStringLiteral("Photos"), QStringLiteral("Work"), QStringLiteral("Music")}},
        {"a renamed box", [&] { boxes->renameBox(QStringLiteral("Songs"), QStringLiteral("Music")); },
         {QStringLiteral("_RECVBOX"), QStringLiteral("Photos"), QStringLiteral("Work"), QStringLiteral("Songs")}},
        {"a removed box", [&] { boxes->deleteBox(QStringLiteral("Work")); },
         {QStringLiteral("_RECVBOX"), QStringLiteral("Photos"), QStringLiteral("Songs")}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_TRUE(spin([&] { return names() == s.want; })) << names().join(u',').toStdString();
        EXPECT_EQ(own.selectedBoxInfo().name(), QStringLiteral("Photos")) << "the box shown stays";
    }
    // Publishing shows in the box's own row.
    boxes->changePublish(QStringLiteral("Songs"), false);
    // After the steps the last box is Songs, which was created as published, so 0 here can only
    // come from the change just made.
    EXPECT_TRUE(spin([&] { return own.boxes().last().open() == 0; }));
}

TEST_F(LiveViewsTest, AnEditedDocumentIsOfferedBackAndSavedOverTheOriginalOrBesideIt)
{
    struct Case
    {
        const char *what;
        TQAlertAnswer answer;
        QByteArray original; // what the member's doc.txt holds afterwards
        bool besideIt;       // the edit went under another name
    } cases[] = {
        {"replace", TQAlertAnswer::Default, "edited by the user", false},
        {"keep both", TQAlertAnswer::Alternate, "as fetched", true},
        {"not now", TQAlertAnswer::Other, "as fetched", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(b->path(QStringLiteral("Pub"))).removeRecursively();
        writeFile(b->path(QStringLiteral("Pub/doc.txt")), "as fetched");
        // The "not now" case ends with a document still unsaved; forgetting it keeps the counts of
        // unsaved documents at the end of each case to that case's own.
        TQOpenedDocuments::instance()->forgetAll();
        auto pane = memberPane();
        const QString copy = openDocument(*pane, QStringLiteral("doc.txt"));
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(fileBytes(copy), QByteArray("as fetched"));
        // Alerts of earlier cases stay in the list, so the old size is also the index of the first
        // alert this case causes.
        const int before = int(frontEnd.alerts().size());
        frontEnd.answerAlerts({c.answer});
        // The application saves its edit.
        writeFile(copy, "edited by the user");
        ASSERT_TRUE(spin([&] { return frontEnd.alerts().size() > before; }));
        // A pane without a name names its member by its address.
        EXPECT_EQ(frontEnd.alerts()[before].message,
                  QStringLiteral("\"doc.txt\"が変更されました。メンバー「%1」に保存しますか？").arg(b->address()));
        // "Not now" leaves the document unsaved on purpose, so waiting for an empty list would run
        // into the time limit. The other two answers save in the background, and the disk may be
        // read only after that.
        if (c.answer != TQAlertAnswer::Other)
            ASSERT_TRUE(spin([&] { return TQOpenedDocuments::instance()->unsaved().isEmpty(); }));
        EXPECT_EQ(fileBytes(b->path(QStringLiteral("Pub/doc.txt"))), c.original);
        const QStringList there = QDir(b->path(QStringLiteral("Pub"))).entryList(QDir::Files);
        EXPECT_EQ(there.size(), c.besideIt ? 2 : 1) << there.join(u',').toStdString();
        // The test does not fix the name of the second file; whatever is not doc.txt must hold the
        // edit.
        if (c.besideIt)
            for (const QString &name : there)
                if (name != u"doc.txt")
                    EXPECT_EQ(fileBytes(b->path(u"Pub/" + name)), QByteArray("edited by the user"));
        // The panes of the member show what was saved.
        EXPECT_TRUE(spin([&] { return shownNames(*pane).size() == there.size(); }));
        EXPECT_EQ(TQOpenedDocuments::instance()->unsaved().size(), c.answer == TQAlertAnswer::Other ? 1 : 0);
    }
}

TEST_F(LiveViewsTest, AMembersFileChangedSinceItWasFetchedIsNeverReplacedUnasked)
{
    struct Case
    {
        const char *what;
        TQAlertAnswer conflict;
        QByteArray original;
        bool besideIt;
    } cases[] = {
        {"keep both, the default", TQAlertAnswer::Default, "changed on the member", true},
        {"replace after all", TQAlertAnswer::Alternate, "edited by the user", false},
        {"do not save", TQAlertAnswer::Other, "changed on the member", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(b->path(QStringLiteral("Pub"))).removeRecursively();
        writeFile(b->path(QStringLiteral("Pub/doc.txt")), "as fetched");
        TQOpenedDocuments::instance()->forgetAll();
        auto pane = memberPane();
        const QString copy = openDocument(*pane, QStringLiteral("doc.txt"));
        ASSERT_FALSE(copy.isEmpty());
        // Someone else saves the member's file meanwhile.
        writeFile(b->path(QStringLiteral("Pub/doc.txt")), "changed on the member");
        const int before = questions(QStringLiteral("書類の保存"));
        // The same answer means different things in the two questions: Default replaces in the
        // first and keeps both in the second. Answers are used up in the order given.
        frontEnd.answerAlerts({TQAlertAnswer::Default, c.conflict}); // "replace", then the conflict
        writeFile(copy, "edited by the user");
        // Both questions carry the same title, so a full round adds two: the offer to save and the
        // warning about the conflict. The last alert is then the conflict.
        ASSERT_TRUE(spin([&] { return questions(QStringLiteral("書類の保存")) == before + 2; }));
        EXPECT_EQ(frontEnd.alerts().last().message, QStringLiteral("\"doc.txt\"は、開いた後にメンバー側で変更されています。"));
        if (c.conflict != TQAlertAnswer::Other)
            ASSERT_TRUE(spin([&] { return TQOpenedDocuments::instance()->unsaved().isEmpty(); }));
        EXPECT_EQ(fileBytes(b->path(QStringLiteral("Pub/doc.txt"))), c.original);
        const QStringList there = QDir(b->path(QStringLiteral("Pub"))).entryList(QDir::Files);
        EXPECT_EQ(there.size(), c.besideIt ? 2 : 1) << there.join(u',').toStdString();
        if (c.besideIt)
            for (const QString &name : there)
                if (name != u"doc.txt")
                    EXPECT_EQ(fileBytes(b->path(u"Pub/" + name)), QByteArray("edited by the user"));
        EXPECT_EQ(fileBytes(copy), QByteArray("edited by the user")) << "the edit is never lost";
    }
}

TEST_F(LiveViewsTest, TheQuitNamesTheUnsavedDocumentsAndDoesAsAnswered)
{
    struct Case
    {
        const char *what;
        TQAlertAnswer answer;
        bool quits;
        QByteArray onMember;
        bool copyRemovedAtEnd; // in the list of copies the end removes
    } cases[] = {
        {"cancel the quit", TQAlertAnswer::Other, false, "as fetched", false},
        {"discard the edit", TQAlertAnswer::Alternate, true, "as fetched", true},
        {"save back and quit", TQAlertAnswer::Default, true, "edited by the user", true},
    };
    TQConfig::set(TQConfig::FolderRecheckMs, QStringLiteral("0"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(b->path(QStringLiteral("Pub"))).removeRecursively();
        writeFile(b->path(QStringLiteral("Pub/doc.txt")), "as fetched");
        TQOpenedDocuments::instance()->forgetAll();
        // Taking the list empties it, so a folder found there later was put in by this case.
        TQGlobalData::sharedManager()->takeDlFileList();
        auto main = window();
        bool quit = false;
        // The end of the run is replaced by a flag, set before the window is closed; the test goes
        // on and can look at the window and the disk after a quit.
        main->setTerminate([&] { quit = true; });
        TQExplorerViewController *pane = main->panes().last()->explorer();
        const QString copy = openDocument(*pane, QStringLiteral("doc.txt"));
        ASSERT_FALSE(copy.isEmpty());
        // The list of things to remove at the end holds the copy's folder, not the file, so the
        // checks below look for the folder.
        const QString folder = QFileInfo(copy).absolutePath();
        // Edited, and not saved back when offered.
        frontEnd.answerAlerts({TQAlertAnswer::Other});
        writeFile(copy, "edited by the user");
        ASSERT_TRUE(spin([] { return !TQOpenedDocuments::instance()->unsaved().isEmpty(); }));
        ASSERT_TRUE(spin([&] { return offered(); }));
        EXPECT_FALSE(TQGlobalData::sharedManager()->dlFileList().contains(folder))
            << "an end nobody was asked about keeps the edit";

        const int before = int(frontEnd.alerts().size());
        frontEnd.answerAlerts({c.answer});
        main->close(); // the window's close box
        ASSERT_TRUE(spin([&] { return int(frontEnd.alerts().size()) > before; }));
        const TQAlertRequest asked = frontEnd.alerts()[before];
        EXPECT_EQ(asked.title, QStringLiteral("終了"));
        EXPECT_TRUE(asked.message.source().contains(QStringLiteral("doc.txt（Bob）"))) << asked.message.source().toStdString();
        // A cancelled quit gives no signal to wait for. The work already queued is run instead,
        // and only then does quit still being false mean something.
        if (c.quits)
            ASSERT_TRUE(spin([&] { return quit; }));
        else
            TQUiTest::servedSoFar(); // the answer's work has run
        EXPECT_EQ(quit, c.quits);
        EXPECT_EQ(main->isVisible(), true) << "the window goes with the end of the run, not before";
        EXPECT_EQ(fileBytes(b->path(QStringLiteral("Pub/doc.txt"))), c.onMember);
        // Only an answered quit puts the folder on the list: cancelling leaves it out, while
        // discarding and saving both add it. The copy is still readable in all three cases,
        // because being listed does not remove it yet.
        EXPECT_EQ(TQGlobalData::sharedManager()->dlFileList().contains(folder), c.copyRemovedAtEnd);
        EXPECT_EQ(fileBytes(copy), QByteArray("edited by the user"));
    }
}

#include "liveviews_test.moc"
