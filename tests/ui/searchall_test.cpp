// The search across every member from the main window: the toolbar's entry
// and Ctrl+Shift+F, the results window filling while its event loop runs
// (members in processes of their own, one that never answers, one whose
// answer names paths it was not asked for), the counts in both languages,
// sorting and the kind filter, opening a hit in its member's pane, and
// hits copied from the results into a pane through the ordinary copy.
#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/translation.h"
#include "core/usersetting.h"
#include "members/membermanager.h"
#include "tests/helpers/hostilemember.h"
#include "tests/helpers/testmember.h"
#include "tests/tools/cli_support.h"
#include "tests/ui/uitest_support.h"
#include "ui/explorer/explorerclipboard.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/search/searcheverywhere.h"
#include "ui/search/searchresultsmodel.h"
#include "ui/search/searchwindow.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <memory>

namespace {

using TQUiTest::pump;

// Takes connections on the members' port and never says a word.
class SilentPort
{
public:
    SilentPort(const char *address, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, address, &a.sin_addr);
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_fd, 8) == 0;
    }
    ~SilentPort() { ::close(m_fd); }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

// A port whose accept queue is full: the connections after the first are
// never taken (their SYNs dropped), as with a member that left the network,
// until refuse() closes it (a connection still waiting is then reset at its
// next SYN).
class FullPort
{
public:
    explicit FullPort(const char *address)
    {
        ::inet_pton(AF_INET, address, &m_address);
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = at(0);
        socklen_t len = sizeof a;
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0) << strerror(errno);
        EXPECT_EQ(::listen(m_fd, 0), 0) << strerror(errno);
        EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
        m_port = ntohs(a.sin_port);
        // From the port's own address, so that connecting() tells these
        // from the caller's.
        for (int &c : m_fill) {
            c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const sockaddr_in from = at(0);
            EXPECT_EQ(::bind(c, reinterpret_cast<const sockaddr *>(&from), sizeof from), 0) << strerror(errno);
            const sockaddr_in to = at(m_port);
            ::connect(c, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        }
        // Full once a connection waits to be accepted: until then (the
        // handshakes still under way on a busy machine) a caller could get in.
        TQUiTest::waitUntil("the port's queue filled", [this] {
            tcp_info info{};
            socklen_t size = sizeof info;
            return ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked > info.tcpi_sacked;
        }, 20000);
    }
    ~FullPort() { refuse(); }
    int port() const { return m_port; }
    void refuse()
    {
        for (int &c : m_fill) {
            if (c >= 0)
                ::close(c);
            c = -1;
        }
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // How many sockets of this network other than the port's own are still
    // connecting (their SYN sent, no answer) to this port.
    int connecting() const
    {
        const auto hex = [](quint32 v, int digits) { return QByteArray::number(v, 16).rightJustified(digits, '0').toUpper(); };
        // As the table writes them: the address as the bytes lie in memory.
        const QByteArray remote = hex(m_address.s_addr, 8) + ':' + hex(m_port, 4);
        const QByteArray own = hex(m_address.s_addr, 8) + ':';
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return -1;
        int n = 0;
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            n += fields.size() > 3 && fields[2] == remote && fields[3] == "02" && !fields[1].startsWith(own) ? 1 : 0;
        }
        return n;
    }

private:
    sockaddr_in at(int port) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr = m_address;
        a.sin_port = htons(quint16(port));
        return a;
    }

    in_addr m_address{};
    int m_fd = -1;
    int m_port = 0;
    int m_fill[3] = {-1, -1, -1};
};

TQMemberInfo member(const QString &id, const QString &name, const QString &ip, int color)
{
    TQMemberInfo m;
    m.setMemberId(id);
    m.setMemberName(name);
    m.setMemberIp(ip);
    m.setTabColor(color);
    m.setOnline(true);
    return m;
}

class SearchAllTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
        drive = pathIn(QStringLiteral("own"));
        writeTestDrive(drive, {{QStringLiteral("Photos"), true}, {QStringLiteral("Work"), false}});
        becomeServerMember(drive);
        b = std::make_unique<CliMember>(QStringLiteral("127.0.32.2"), pathIn(QStringLiteral("memberB")));
        c = std::make_unique<CliMember>(QStringLiteral("127.0.32.3"), pathIn(QStringLiteral("memberC")));
        bool up = false;
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = b->start(0) && c->start(b->port());
        ASSERT_TRUE(up) << "the members did not start";
        TQConfig::set(TQConfig::SharingPort, QString::number(b->port()));
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.32.1"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        QDir().mkpath(pathIn(QStringLiteral("scratch")));
        TQGlobalData *g = TQGlobalData::sharedManager();
        g->setInitialized(true);
        g->setConnecting(false);
        TQUserSetting::setUserName(QStringLiteral("山田"));
        TQMemberManager::add(member(QStringLiteral("b"), QStringLiteral("佐藤"), b->address(), 1));
        TQMemberManager::add(member(QStringLiteral("c"), QStringLiteral("Suzuki"), c->address(), 2));

        writeFile(drive + QStringLiteral("/Photos/plan photo.png"), "png");
        writeFile(drive + QStringLiteral("/Work/plan.txt"), "own plan");
        writeFile(b->path(QStringLiteral("Pub/plan b.txt")), "12345");
        writeFile(b->path(QStringLiteral("Pub/sub/plan big.txt")), QByteArray(50, 'x'));
        writeFile(b->path(QStringLiteral("Priv/plan hidden.txt")), "no");
        writeFile(c->path(QStringLiteral("Pub/deep/plan c.png")), "c-bytes");

        main = std::make_unique<TQMainWindowController>();
        main->resize(1000, 620);
        main->initialize();
        main->show();
        QApplication::setActiveWindow(main.get());
        pump([&] { return !main->panes().first()->explorer()->loading(); });
        search = main->searchEverywhere();
        ASSERT_TRUE(search);
    }
    void TearDown() override
    {
        main.reset();
        c.reset();
        b.reset();
        TQMemberManager::removeAll();
        TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
        TQFileOperationManager::setRemoteOperations(nullptr);
        TQBoxManager::sharedManager()->reset();
        setZuvoDrivePath(QString());
        TQGlobalData::sharedManager()->reset();
        SandboxedTest::TearDown();
    }

    // The group row of a member by its name, in the window's view.
    QModelIndex group(const QString &name) const
    {
        QAbstractItemModel *m = search->window()->view()->model();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->index(row, 0).data().toString() == name)
                return m->index(row, 0);
        return {};
    }
    QStringList hitNames(const QString &memberName) const
    {
        QStringList names;
        const QModelIndex g = group(memberName);
        QAbstractItemModel *m = search->window()->view()->model();
        for (int row = 0; row < m->rowCount(g); ++row)
            names << m->index(row, 0, g).data().toString();
        return names;
    }
    QModelIndex hitRow(const QString &memberName, const QString &name) const
    {
        const QModelIndex g = group(memberName);
        QAbstractItemModel *m = search->window()->view()->model();
        for (int row = 0; row < m->rowCount(g); ++row)
            if (m->index(row, 0, g).data().toString() == name)
                return m->index(row, 0, g);
        return {};
    }
    bool searchFor(const QString &text)
    {
        search->run(text);
        return pumpDone();
    }
    bool pumpDone()
    {
        pump([&] { return !search->window()->searching(); }, 30000);
        QApplication::processEvents();
        return !search->window()->searching();
    }
    TQPaneWidget *paneOf(const QString &ip) const
    {
        for (TQPaneWidget *p : main->panes())
            if (p->kind() == TQPaneWidget::Member && p->memberIp() == ip)
                return p;
        return nullptr;
    }

    // This computer's group: the user's name, when the settings keep one.
    static QString ownName()
    {
        return TQUserSetting::userName().isEmpty() ? QStringLiteral("このコンピュータ") : TQUserSetting::userName();
    }

    QString drive;
    std::unique_ptr<CliMember> b;
    std::unique_ptr<CliMember> c;
    std::unique_ptr<TQMainWindowController> main;
    TQSearchEverywhere *search = nullptr;
};

TEST_F(SearchAllTest, TheToolbarEntryFillsTheResultsMemberByMemberWithLiveCounts)
{
    SilentPort silent("127.0.32.9", b->port());
    ASSERT_TRUE(silent.ok());
    TQMemberManager::add(member(QStringLiteral("d"), QStringLiteral("Ito"), QStringLiteral("127.0.32.9"), 3));
    HostileMember hostile("127.0.32.8", [](const QString &) { return std::optional<QList<HostileMember::Entry>>{}; },
                          [](const QString &, quint64, quint32) { return std::optional<QByteArray>{}; });
    hostile.setSearcher([](const QString &, const QString &) {
        return std::optional<QString>(QStringLiteral(
            "<?xml version=\"1.0\" ?><search_result>"
            "<item name=\"plan ok.doc\" type=\"2\" size=\"7\" ctime=\"0\" utime=\"0\" atime=\"0\" dir=\"\\Pub\"/>"
            "<item name=\"&lt;img src=x&gt;plan\" type=\"2\" size=\"1\" ctime=\"0\" utime=\"0\" atime=\"0\" dir=\"\\Pub\"/>"
            "<item name=\"..\\plan.txt\" type=\"2\" size=\"1\" ctime=\"0\" utime=\"0\" atime=\"0\" dir=\"\\Pub\"/>"
            "<item name=\"plan.txt\" type=\"2\" size=\"1\" ctime=\"0\" utime=\"0\" atime=\"0\" dir=\"\\Pub\\..\\..\"/>"
            "</search_result>"));
    });
    search->window()->setTargetSource([&] {
        QList<TQSearchTarget> targets = TQMemberSearch::everyone();
        targets << TQSearchTarget{QStringLiteral("h"), QStringLiteral("Hostile"), 4, hostile.address(),
                                  quint32(hostile.port()), QStringLiteral("/")};
        return targets;
    });
    search->window()->setOptions({8, 4000});
    // Qt's own checks of the model and its sorted view, at every change.
    QAbstractItemModelTester modelTester(search->window()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(search->window()->proxy(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    // While the network changes, the search waits with the other buttons.
    TQGlobalData::sharedManager()->setConnecting(true);
    QApplication::processEvents();
    EXPECT_FALSE(search->entry()->isEnabled());
    EXPECT_FALSE(search->action()->isEnabled());
    TQGlobalData::sharedManager()->setConnecting(false);
    QApplication::processEvents();
    ASSERT_TRUE(search->entry()->isEnabled());

    // Ctrl+Shift+F takes the keys to the toolbar's entry, also from a pane's list.
    QWidget *list = main->panes().first()->explorer()->listView();
    list->setFocus();
    pump([&] { return list->hasFocus(); }, 2000);
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    pump([&] { return search->entry()->hasFocus(); }, 2000);
    ASSERT_TRUE(search->entry()->hasFocus());
    QTest::keyClicks(search->entry(), QStringLiteral("plan"));
    QTest::keyClick(search->entry(), Qt::Key_Return);
    TQSearchWindow *w = search->window();
    ASSERT_TRUE(w->isVisible());

    // The members that answer show before the silent one gives up.
    TQSearchResultsModel *model = w->model();
    pump([&] { return model->answeredCount() == 4; }, 20000);
    ASSERT_EQ(model->answeredCount(), 4);
    EXPECT_TRUE(w->searching());
    EXPECT_EQ(w->countsText(), QStringLiteral("7 件（5 メンバー中 4 メンバーで検索済み）、1 メンバーが検索中"));
    ASSERT_TRUE(pumpDone());
    EXPECT_EQ(w->countsText(), QStringLiteral("7 件（5 メンバー中 4 メンバーで検索済み）、1 メンバーが応答なし"));
    TQTranslation::install(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(model->countsText(), QStringLiteral("7 found on 4 of 5 members; 1 did not answer"));
    // Sizes and dates read as in the panes: the size in the language shown,
    // the date short, as the desktop's locale writes it.
    {
        const QModelIndex small = hitRow(QStringLiteral("佐藤"), QStringLiteral("plan b.txt"));
        EXPECT_EQ(small.siblingAtColumn(TQSearchResultsModel::Size).data().toString(), QStringLiteral("5 bytes"));
        const QDateTime written = QFileInfo(b->path(QStringLiteral("Pub/plan b.txt"))).lastModified();
        EXPECT_EQ(small.siblingAtColumn(TQSearchResultsModel::Modified).data().toString(),
                  QLocale().toString(written, QLocale::ShortFormat));
    }
    TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));

    // Grouped by member, each with its own hits only.
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sorted(hitNames(ownName())), (QStringList{QStringLiteral("plan photo.png"), QStringLiteral("plan.txt")}));
    EXPECT_EQ(sorted(hitNames(QStringLiteral("佐藤"))), (QStringList{QStringLiteral("plan b.txt"), QStringLiteral("plan big.txt")}));
    EXPECT_EQ(hitNames(QStringLiteral("Suzuki")), QStringList{QStringLiteral("plan c.png")});
    EXPECT_EQ(sorted(hitNames(QStringLiteral("Hostile"))),
              (QStringList{QStringLiteral("<img src=x>plan"), QStringLiteral("plan ok.doc")}));
    // Shown as the text it is, in the tooltip too.
    EXPECT_EQ(hitRow(QStringLiteral("Hostile"), QStringLiteral("<img src=x>plan")).data(Qt::ToolTipRole).toString(),
              QStringLiteral("<p style='white-space:pre'>&lt;img src=x&gt;plan</p>"));
    EXPECT_TRUE(hitNames(QStringLiteral("Ito")).isEmpty());
    EXPECT_EQ(group(QStringLiteral("Ito")).siblingAtColumn(TQSearchResultsModel::Folder).data().toString(),
              QStringLiteral("応答がありません"));
    EXPECT_EQ(hitRow(QStringLiteral("佐藤"), QStringLiteral("plan big.txt")).siblingAtColumn(TQSearchResultsModel::Folder).data().toString(),
              QStringLiteral("/Pub/sub"));

    // A click on the size header sorts each member's hits by size, and again the other way.
    QHeaderView *header = w->view()->header();
    const QPoint sizeAt(header->sectionViewportPosition(TQSearchResultsModel::Size) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeAt);
    QApplication::processEvents();
    const Qt::SortOrder first = header->sortIndicatorOrder();
    EXPECT_EQ(header->sortIndicatorSection(), int(TQSearchResultsModel::Size));
    const QStringList bySize = hitNames(QStringLiteral("佐藤"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeAt);
    QApplication::processEvents();
    EXPECT_NE(header->sortIndicatorOrder(), first);
    QStringList reversed = hitNames(QStringLiteral("佐藤"));
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, bySize);
    EXPECT_EQ(bySize.first(), first == Qt::AscendingOrder ? QStringLiteral("plan b.txt") : QStringLiteral("plan big.txt"));

    // The kind filter keeps the images alone, every member's group staying.
    auto *kind = w->findChild<QComboBox *>(QStringLiteral("kindFilter"));
    ASSERT_TRUE(kind);
    kind->setCurrentIndex(kind->findData(int(TQSearchResultsProxy::Images)));
    EXPECT_EQ(hitNames(ownName()), QStringList{QStringLiteral("plan photo.png")});
    EXPECT_TRUE(hitNames(QStringLiteral("佐藤")).isEmpty());
    EXPECT_EQ(hitNames(QStringLiteral("Suzuki")), QStringList{QStringLiteral("plan c.png")});
    kind->setCurrentIndex(kind->findData(int(TQSearchResultsProxy::AllKinds)));
    EXPECT_EQ(hitNames(QStringLiteral("佐藤")).size(), 2);
}

TEST_F(SearchAllTest, OpeningAHitSelectsItInItsMembersPaneMakingThePaneWhenNoneShowsIt)
{
    ASSERT_TRUE(searchFor(QStringLiteral("plan")));
    TQSearchWindow *w = search->window();
    const qsizetype before = main->panes().size();
    ASSERT_FALSE(paneOf(c->address()));

    // A double click on a hit of a member no pane shows.
    const QModelIndex hit = hitRow(QStringLiteral("Suzuki"), QStringLiteral("plan c.png"));
    ASSERT_TRUE(hit.isValid());
    w->view()->scrollTo(hit);
    const QPoint at = w->view()->visualRect(hit).center();
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->view()->viewport(), Qt::LeftButton, {}, at);
    auto selectedIn = [](TQPaneWidget *p) {
        if (!p || !p->explorer() || p->explorer()->loading())
            return QString();
        const auto item = p->explorer()->selectedFileInfo();
        return item ? p->explorer()->currentDir() + u'|' + item->relativePath() : QString();
    };
    pump([&] { return selectedIn(paneOf(c->address())) == u"/Pub/deep|plan c.png"; }, 20000);
    TQPaneWidget *pc = paneOf(c->address());
    ASSERT_TRUE(pc);
    EXPECT_EQ(selectedIn(pc), QStringLiteral("/Pub/deep|plan c.png"));
    EXPECT_EQ(main->panes().size(), before + 1);
    EXPECT_TRUE(pc->isVisible());
    EXPECT_EQ(pc->colorIndex(), 2);

    // Return on this computer's hit opens it in the own pane, in the
    // unpublished box it lies in.
    const QModelIndex own = hitRow(ownName(), QStringLiteral("plan.txt"));
    ASSERT_TRUE(own.isValid());
    w->view()->setCurrentIndex(own);
    w->view()->setFocus();
    QTest::keyClick(w->view(), Qt::Key_Return);
    TQPaneWidget *mine = main->panes().first();
    pump([&] { return selectedIn(mine) == drive + QStringLiteral("/Work|plan.txt"); }, 20000);
    EXPECT_EQ(selectedIn(mine), drive + QStringLiteral("/Work|plan.txt"));

    // Two hits of one member: the pane made for the first shows the second.
    w->openIndex(hitRow(QStringLiteral("佐藤"), QStringLiteral("plan big.txt")));
    pump([&] { return selectedIn(paneOf(b->address())) == u"/Pub/sub|plan big.txt"; }, 20000);
    ASSERT_EQ(selectedIn(paneOf(b->address())), QStringLiteral("/Pub/sub|plan big.txt"));
    const qsizetype withB = main->panes().size();
    w->openIndex(hitRow(QStringLiteral("佐藤"), QStringLiteral("plan b.txt")));
    pump([&] { return selectedIn(paneOf(b->address())) == u"/Pub|plan b.txt"; }, 20000);
    EXPECT_EQ(selectedIn(paneOf(b->address())), QStringLiteral("/Pub|plan b.txt"));
    EXPECT_EQ(main->panes().size(), withB);
}

TEST_F(SearchAllTest, HitsCopiedOrDraggedFromTheResultsArriveThroughTheOrdinaryCopy)
{
    ASSERT_TRUE(searchFor(QStringLiteral("plan")));
    TQSearchWindow *w = search->window();
    TQExplorerViewController *own = main->panes().first()->explorer();
    ASSERT_EQ(own->currentDir(), drive + QStringLiteral("/Photos"));

    // Ctrl+C on a member's hit, then paste in this computer's pane.
    const QModelIndex hit = hitRow(QStringLiteral("Suzuki"), QStringLiteral("plan c.png"));
    w->view()->selectionModel()->select(hit, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w->view()->setFocus();
    QTest::keyClick(w->view(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip && clip->hasFormat(TQFileSystemItem::pasteboardType()));
    own->paste();
    EXPECT_EQ(fileBytes(drive + QStringLiteral("/Photos/plan c.png")), QByteArray("c-bytes"));

    // A drag of hits of two members carries the first one's alone, and a
    // drop of it copies like a drop of a pane's items.
    QItemSelectionModel *sel = w->view()->selectionModel();
    sel->select(hitRow(QStringLiteral("佐藤"), QStringLiteral("plan b.txt")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    sel->select(hitRow(QStringLiteral("佐藤"), QStringLiteral("plan big.txt")), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(hitRow(QStringLiteral("Suzuki"), QStringLiteral("plan c.png")), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::unique_ptr<QMimeData> drag(w->view()->dragData(sel->selectedRows()));
    ASSERT_TRUE(drag);
    const TQFileSystemItemList items = TQExplorerClipboard::items(drag.get());
    ASSERT_EQ(items.size(), 2);
    for (const auto &item : items)
        EXPECT_EQ(item->ipAddress(), b->address());
    ASSERT_TRUE(own->doPaste(drag.get(), drive + QStringLiteral("/Work"), false));
    EXPECT_EQ(fileBytes(drive + QStringLiteral("/Work/plan b.txt")), QByteArray("12345"));
    EXPECT_EQ(fileBytes(drive + QStringLiteral("/Work/plan big.txt")), QByteArray(50, 'x'));
    // Copied, not moved.
    EXPECT_EQ(fileBytes(b->path(QStringLiteral("Pub/plan b.txt"))), QByteArray("12345"));
}

// A new search while the last one still waits on a member that does not
// take the connection: the window goes on at once, and the old search is let
// go of when its wait ends (here when the member refuses at last: the
// connections' own time limits are made long enough not to end it first).
TEST_F(SearchAllTest, ANewSearchDoesNotWaitForTheOneItReplaces)
{
    TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("100"));
    FullPort gone("127.0.32.20");
    TQSearchWindow *w = search->window();
    w->setTargetSource([&] {
        return QList<TQSearchTarget>{{QStringLiteral("g"), QStringLiteral("Gone"), 5, QStringLiteral("127.0.32.20"),
                                      quint32(gone.port()), QStringLiteral("/")}};
    });
    w->setOptions({1, 0});
    ASSERT_EQ(gone.connecting(), 0);
    w->startSearch(QStringLiteral("plan"));
    auto released = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(w->search(), &QObject::destroyed, [released] { *released = true; });
    // Its member is being connected to: it cannot finish yet.
    TQUiTest::waitUntil("the search connecting to its member", [&] { return gone.connecting() > 0; }, 20000);
    ASSERT_TRUE(w->searching());
    w->startSearch(QStringLiteral("other"));
    EXPECT_FALSE(*released) << "the window waited for the search it replaced";
    EXPECT_EQ(w->model()->memberCount(), 1);
    EXPECT_EQ(w->model()->hitCount(), 0);
    gone.refuse();
    pump([&] { return released->load(); }, 60000);
    EXPECT_TRUE(*released);
}

} // namespace
