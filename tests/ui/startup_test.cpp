// The start-up in this process with the real windows, against velmorad on
// a private bus and the device emulator: in both roles it reaches the main
// window with the role's title and its first pane, asking the first-start
// questions through the real windows on the way.
#include "core/config.h"
#include "core/globaldata.h"
#include "core/serverproxy.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "core/wait.h"
#include "runtime/app.h"
#include "tests/e2e/network.h"
#include "tests/support/application.h"
#include "runtime/lifecycle.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/frontend/windowapplication.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/controls/hoverbutton.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <thread>

namespace {
// Runs the application's start-up against an emulated network and checks the main window it ends
// in, once as server, once as client, and once through TQWindowApplication up to the menu's quit.
// A test starts its devices and service, hands the bus address to memberAt, then calls run or
// drives the lifecycle itself. In run, TQApp::initialize works on a second thread while the test
// thread pumps events and a timer answers the modal windows. What was seen stays in the fixture's
// fields for the test body to check.
class WindowStartUpTest : public SandboxedTest
{
protected:
    // The store is opened in the data directory, so that directory has to be made first. A failed
    // ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        TQWait::reset();
        TQServerProxy::sharedManager()->reset();
        TQStoreError error;
        QDir().mkpath(pathIn(QStringLiteral("data")));
        auto store = TQStore::open(pathIn(QStringLiteral("data/Velmora.storedata")), error);
        ASSERT_TRUE(store) << qPrintable(error.description);
        TQGlobalData::sharedManager()->setManagedObjectContext(store);
    }
    void TearDown() override
    {
        // run() installs a front end that lives on its stack; the fixture's own one is put back
        // here before the shared objects are reset.
        TQFrontEnd::setInstance(&frontEnd);
        TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
        TQServerProxy::sharedManager()->reset();
        TQWait::reset();
        SandboxedTest::TearDown();
    }

    // Points the configuration at one member of the emulated network. The bus argument comes from
    // net.startService(), which the callers evaluate in the call itself, so the service is started
    // before a setting is written.
    void memberAt(TQE2ENetwork &net, const QString &address, const QString &bus)
    {
        TQConfig::set(TQConfig::DaemonBus, bus);
        TQConfig::set(TQConfig::HostAddresses, address);
        TQConfig::set(TQConfig::BindAddress, address);
        TQConfig::set(TQConfig::SharingPort, QString::number(net.sharingPort()));
        // Without a device port (zero or less) the setting becomes 9; with one, the emulator's own
        // port is used.
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(net.devicePort() > 0 ? net.devicePort() : 9));
        TQConfig::set(TQConfig::UpdateCheckHost, QStringLiteral("%1:%2").arg(net.address(0, 1)).arg(net.devicePort()));
        TQConfig::set(TQConfig::DeviceWaitScale, QStringLiteral("0.01"));
        TQConfig::set(TQConfig::MonitorTick, QStringLiteral("50"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("tmp")));
        QDir().mkpath(pathIn(QStringLiteral("tmp")));
        // Reset after the settings are written, so that proxy state from before them is not
        // carried into the run.
        TQServerProxy::sharedManager()->reset();
    }

    // One start-up with the windows; every modal window that comes up is
    // recorded and answered with its OK button.
    bool run(TQMainWindowController &main)
    {
        TQSplashWindowController splash;
        TQQtFrontEnd qt(&main, &splash);
        TQFrontEnd::setInstance(&qt);
        splash.show();
        QTimer answer;
        answer.setInterval(5);
        // The handler runs on the test thread whenever events are processed, including inside the
        // nested event loop of a modal dialog, which is why a timer can answer a window that
        // blocks its caller.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            // The timer fires again every 5 ms, possibly before the queued click has closed the
            // window. The mark sits on the widget itself, so one window is recorded and answered
            // once, while a new window of the same name is answered afresh.
            if (!w || w->property("answered").toBool())
                return;
            w->setProperty("answered", true);
            windows << w->objectName();
            // The first start of the server software asks for its own network.
            if (w->objectName() == QLatin1String("NetworkSettingOnFirstStartUpWindow")) {
                // The fields are filled before the click is queued, so OK finds them complete. The
                // server test later expects this name back from mynetSsid().
                w->findChild<QLineEdit *>(QStringLiteral("networkNameTextField"))->setText(QStringLiteral("yamada"));
                w->findChild<QLineEdit *>(QStringLiteral("passwordTextField"))->setText(QStringLiteral("yamada-pass"));
            }
            // The click is queued, not made here, so this handler returns before the window starts
            // closing. With the button as context object, the click is dropped if the button is
            // destroyed first. A dialog without an okButton is rejected instead.
            if (auto *ok = w->findChild<QPushButton *>(QStringLiteral("okButton")))
                QTimer::singleShot(0, ok, &QPushButton::click);
            else if (auto *dialog = qobject_cast<QDialog *>(w))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        answer.start();
        TQApp app;
        main.setAppCore(&app);
        // Atomic because the start-up thread sets it while the test thread polls it. The plain ok
        // needs no such care: it is written before the thread ends and read after join().
        std::atomic<bool> done{false};
        bool ok = false;
        // initialize() runs off the test thread, which stays free to process the events that show
        // and answer the windows.
        std::thread startup([&] {
            ok = app.initialize();
            done = true;
        });
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Joined before ok is read and before the locals the thread captured by reference go away;
        // destroying a std::thread that is still joinable would terminate the process.
        startup.join();
        // The splash is a local of this method, so its state is copied into the fixture while it
        // still exists, and before finish() runs.
        progressSeen = splash.progressMessage();
        splashVisible = splash.isVisible();
        // finish() runs while the window front end is still installed. The core pointer and the
        // front end are cleared afterwards because main outlives this method, while app and qt do
        // not.
        app.finish();
        main.setAppCore(nullptr);
        TQFrontEnd::setInstance(&frontEnd);
        return ok;
    }

    // Object names of the modal windows in the order they came up. GoogleTest builds a new fixture
    // object for each test, so the list starts empty.
    QStringList windows;
    QString progressSeen;
    // Starts as true, so the check for a closed splash can pass only once run() has really read
    // the state.
    bool splashVisible = true;
};
} // namespace

TEST_F(WindowStartUpTest, ServerSoftwareReachesItsMainWindowWithTheOwnPane)
{
    TQE2ENetwork net(141);
    // Started before memberAt, which reads the emulator's port. The address is the one memberAt
    // also uses for the update check host.
    ASSERT_TRUE(net.startDevices(QJsonObject{{QStringLiteral("devices"),
        QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("ap")},
                               {QStringLiteral("address"), net.address(0, 1)},
                               {QStringLiteral("mode"), 0},
                               {QStringLiteral("ssids"), networkSsids(QStringLiteral("home"), QStringLiteral("homepass1"))}}}}}));
    memberAt(net, net.address(0, 100), net.startService(QStringLiteral("pc"), {net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"))}));
    // The answering timer types nothing into the account window, so this is the name the pane
    // header is expected to show.
    TQUserSetting::setUserName(QStringLiteral("山田"));

    TQMainWindowController main;
    ASSERT_TRUE(run(main));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("ヴェルモラ　サーバーソフト"));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(splashVisible) << "the splash closes when the main window comes up";
    // An ASSERT, because first() on an empty list would be invalid.
    ASSERT_EQ(main.panes().size(), 1);
    EXPECT_EQ(main.panes().first()->kind(), TQPaneWidget::Own);
    EXPECT_EQ(main.panes().first()->headerText(), QStringLiteral("山田"));
    EXPECT_EQ(TQGlobalData::sharedManager()->explorerViewArray().size(), 1);
    EXPECT_TRUE(windows.contains(QStringLiteral("AccountSettingOnFirstStartUpWindow"))) << qPrintable(windows.join(u','));
    EXPECT_TRUE(windows.contains(QStringLiteral("NetworkSettingOnFirstStartUpWindow"))) << qPrintable(windows.join(u','));
    // value_or turns an unset name into an empty string, so a missing value fails the comparison
    // instead of being dereferenced.
    EXPECT_EQ(TQUserSetting::mynetSsid().value_or(QString()), QStringLiteral("yamada")) << "the own network typed is kept";
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    EXPECT_FALSE(main.connectStatusButton()->text().isEmpty()) << "the status button names the network";
}

TEST_F(WindowStartUpTest, ClientSoftwareShowsItsNoticeAndAPlaceholderPane)
{
    TQE2ENetwork net(142);
    memberAt(net, net.address(0, 2), net.startService(QStringLiteral("pc"), {}));
    // memberAt leaves this setting alone, so it is made separately, before run() starts the
    // application.
    TQConfig::set(TQConfig::WifiBackend, net.wifi(QStringLiteral("pc"), QString(), {}));
    TQUserSetting::setConfirmStartAsClient(1);

    TQMainWindowController main;
    ASSERT_TRUE(run(main));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("ヴェルモラ　クライアントソフト"));
    ASSERT_EQ(main.panes().size(), 1);
    EXPECT_EQ(main.panes().first()->kind(), TQPaneWidget::Placeholder);
    // The notice has to be the very first window, not merely one of them. value(0) gives an empty
    // string when no window came up, so the check fails without reading past the list.
    EXPECT_EQ(windows.value(0), QStringLiteral("ClientSoftStartUpWindow"));
    EXPECT_TRUE(windows.contains(QStringLiteral("AccountSettingOnFirstStartUpWindow")));
    EXPECT_EQ(main.connectStatusButton()->shownImageName(), QStringLiteral("offline_normal"));
    // Offline client: the toolbar has nothing to offer.
    for (const char *name : {"memberListButton", "dataMultiSendButton", "chatMessageButton", "changeTabViewButton",
                             "publishBoxSelectButton", "refreshAllButton"})
        EXPECT_FALSE(main.toolButton(QLatin1String(name))->isEnabled()) << name;
}

// The whole window run as velmora makes it, through the lifecycle: the
// start-up reaches the main window, quitting from the menu ends the run
// with status 0, and the run leaves nothing installed.
TEST_F(WindowStartUpTest, TheWindowRunReachesTheMainWindowAndQuitsFromTheMenu)
{
    TQE2ENetwork net(143);
    ASSERT_TRUE(net.startDevices(QJsonObject{{QStringLiteral("devices"),
        QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("ap")},
                               {QStringLiteral("address"), net.address(0, 1)},
                               {QStringLiteral("mode"), 0},
                               {QStringLiteral("ssids"), networkSsids(QStringLiteral("home"), QStringLiteral("homepass1"))}}}}}));
    memberAt(net, net.address(0, 100), net.startService(QStringLiteral("pc"), {net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"))}));
    TQUserSetting::setUserName(QStringLiteral("山田"));
    // SetUp has installed a store; it is taken out so the run starts without one, and the null
    // check at the end speaks for what the run itself leaves behind.
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);

    TQWindowApplication app(*qApp);
    // The texts this test reads are the Japanese ones, whatever the locale.
    TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
    // A reference into app, valid as long as app lives. The timer below is declared later and so
    // is destroyed before it.
    TQMainWindowController &main = app.mainWindow();
    QTimer watch;
    watch.setInterval(5);
    bool quitAsked = false;
    QString title;
    // Does the job of the timer in run() and also quits. It has to do both from inside app.exec(),
    // which blocks the test body until the run ends.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            if (!w->property("answered").toBool()) {
                w->setProperty("answered", true);
                windows << w->objectName();
                // The first start of the server software asks for its own network.
                if (w->objectName() == QLatin1String("NetworkSettingOnFirstStartUpWindow")) {
                    w->findChild<QLineEdit *>(QStringLiteral("networkNameTextField"))->setText(QStringLiteral("yamada"));
                    w->findChild<QLineEdit *>(QStringLiteral("passwordTextField"))->setText(QStringLiteral("yamada-pass"));
                }
                if (auto *ok = w->findChild<QPushButton *>(QStringLiteral("okButton")))
                    QTimer::singleShot(0, ok, &QPushButton::click);
                else if (auto *dialog = qobject_cast<QDialog *>(w))
                    QTimer::singleShot(0, dialog, &QDialog::reject);
            }
            // While a modal window is up the quit below is not tried, even if that window has
            // already been answered.
            return;
        }
        // The menu's Quit is offered once the start-up has ended.
        QAction *quit = main.action(TQAction::QuitSoftware);
        // quitAsked keeps later ticks from triggering the action again. The title is taken first,
        // since the window is expected to be gone after the run.
        if (!quitAsked && main.isVisible() && quit->isEnabled()) {
            quitAsked = true;
            title = main.windowTitle();
            quit->trigger();
        }
    });
    watch.start();
    QTimer::singleShot(60000, [&] { app.quit(); }); // a start-up that never ends fails, not hangs
    EXPECT_EQ(app.exec(), 0);
    // Tells a run that got as far as the menu from one ended by the 60 second limit.
    EXPECT_TRUE(quitAsked);
    EXPECT_EQ(title, QStringLiteral("ヴェルモラ　サーバーソフト"));
    EXPECT_TRUE(windows.contains(QStringLiteral("AccountSettingOnFirstStartUpWindow"))) << qPrintable(windows.join(u','));
    EXPECT_TRUE(windows.contains(QStringLiteral("NetworkSettingOnFirstStartUpWindow"))) << qPrintable(windows.join(u','));
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.appCore());
    // The cast gives null both for no front end and for one of another class, so the fixture's may
    // be installed here but not the window one.
    EXPECT_FALSE(dynamic_cast<TQQtFrontEnd *>(TQFrontEnd::instance()));
    EXPECT_FALSE(TQGlobalData::sharedManager()->managedObjectContext());
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    // Undoes the install above, so later tests in this process do not inherit the Japanese texts.
    TQTranslation::remove();
}
