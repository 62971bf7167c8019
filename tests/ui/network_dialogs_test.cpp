// The network setting dialogs as real widgets: each OK check as a table,
// the target selection's layout for each role and target, the pass phrase
// mask, the channel list, the notice page, and the front end running them
// modally with their answers.
#include "tests/ui/uitest_support.h"
#include "core/globaldata.h"
#include "device/ssidinfo.h"
#include "network/networksetting.h"
#include "tests/support/sandbox.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/messages/toolwindows.h"
#include "ui/network/aboutnetworkwindow.h"
#include "ui/network/channelsettingwindow.h"
#include "ui/network/choicebutton.h"
#include "ui/network/networknamewindows.h"
#include "ui/network/networkpropertywindow.h"
#include "ui/network/targetselectionwindow.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemModelTester>
#include <QIcon>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>

namespace {
using TQUiTest::whenModal;

// Builds one scan entry with only the name and the signal strength set; the other fields keep the
// values TQSsidInfo gives them. Tests that don't care about the signal leave it at 60.
std::shared_ptr<TQSsidInfo> ssid(const QString &name, int rssi = 60)
{
    auto s = std::make_shared<TQSsidInfo>();
    s->ssid = name;
    s->rssi = rssi;
    return s;
}

// Exactly eight characters, the shortest pass phrase the dialogs accept: the seven of "abc1234"
// are refused below. The mask test counts on this length too, expecting eight dots.
const QString pass8 = QStringLiteral("abcd1234");

class NetworkDialogsTest : public SandboxedTest
{
protected:
    // Checks the title of each alert recorded so far while collecting the messages. The tests
    // below call it last for that check and have no use for the list it returns.
    QStringList alertMessages() const
    {
        QStringList out;
        for (const auto &a : frontEnd.alerts()) {
            EXPECT_EQ(a.title, QStringLiteral("接続設定"));
            out << a.message.source();
        }
        return out;
    }
};
} // namespace

TEST_F(NetworkDialogsTest, OwnAndFirstStartNetworkOKChecks)
{
    // Each row is typed into both dialogs. "  abc1234  " has eleven characters but only seven
    // without its blanks, so it is refused: blanks don't count towards the eight. " home " and "
    // abcd1234" pass and must come out without their blanks.
    const struct
    {
        QString name, password;
        QString refusal; // empty: accepted
    } rows[] = {
        {QString(), pass8, TQNetworkSetting::emptyNameMessage()},
        {QStringLiteral("   "), pass8, TQNetworkSetting::emptyNameMessage()},
        {QStringLiteral("home"), QStringLiteral("abc1234"), TQNetworkSetting::passwordMessage()},
        {QStringLiteral("home"), QStringLiteral("  abc1234  "), TQNetworkSetting::passwordMessage()},
        {QStringLiteral("home"), pass8, QString()},
        {QStringLiteral(" home "), QStringLiteral(" abcd1234"), QString()},
    };
    // Both dialogs are driven through their common base, so one table covers them. Every row gets
    // a fresh dialog, since an accepted one is closed and can't take the next row.
    for (bool firstStart : {false, true}) {
        for (const auto &r : rows) {
            std::unique_ptr<TQNetworkNameDialog> dialog;
            if (firstStart)
                dialog = std::make_unique<TQNetworkSettingOnFirstStartUpWindowController>();
            else
                dialog = std::make_unique<TQNetworkSettingMyNetWindowController>(QStringLiteral("old"), QStringLiteral("oldpass12"));
            EXPECT_EQ(dialog->networkNameTextField()->text(), firstStart ? QString() : QStringLiteral("old"));
            dialog->show();
            dialog->networkNameTextField()->setText(r.name);
            dialog->passwordTextField()->setText(r.password);
            // Alerts pile up over the whole test, so each row compares with the count just before
            // its click. The first four rows are refused and the last two are not: the second
            // dialog's pass starts at 4 and ends at 8.
            const qsizetype before = frontEnd.alerts().size();
            // Clicks the real button instead of calling dialogOK(), so the button's connection is
            // tested along with the check.
            dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
            if (r.refusal.isEmpty()) {
                EXPECT_EQ(frontEnd.alerts().size(), before);
                EXPECT_TRUE(dialog->closed());
                EXPECT_EQ(dialog->answer(), TQWindowAnswer::Ok);
                // The fields' texts as they stand (the formatters take no blanks).
                EXPECT_EQ(dialog->networkName(), dialog->networkNameTextField()->text());
                EXPECT_EQ(dialog->password(), dialog->passwordTextField()->text());
                // Comparing with the fields alone would pass even if both kept their blanks; the
                // literal values rule that out.
                EXPECT_EQ(dialog->networkName(), QStringLiteral("home"));
                EXPECT_EQ(dialog->password(), pass8);
            } else {
                // An ASSERT, because the next line reads last(), which needs a list that isn't
                // empty.
                ASSERT_EQ(frontEnd.alerts().size(), before + 1) << qPrintable(r.name + u'|' + r.password);
                EXPECT_EQ(frontEnd.alerts().last().message, r.refusal);
                EXPECT_FALSE(dialog->closed()) << "stays open";
            }
        }
    }
    alertMessages();
}

TEST_F(NetworkDialogsTest, FieldsTakeOnlyWhatTheFormattersAllow)
{
    // The braces matter: with round brackets C++ would read this line as the declaration of a
    // function taking two parameters, not as a dialog.
    TQNetworkSettingMyNetWindowController dialog{QString(), QString()};
    dialog.show();
    // Typed key by key, as a user would, so the field's own limit has to stop the input. The 40
    // keys here go past the bound of 26, and the 70 below past the bound of 64.
    QTest::keyClicks(dialog.networkNameTextField(), QString(40, u'a'));
    EXPECT_LE(dialog.networkNameTextField()->text().size(), 26);
    QLineEdit *pass = dialog.passwordTextField();
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    QTest::keyClicks(pass, QString(70, u'b'));
    EXPECT_LE(pass->text().size(), 64);
}

TEST_F(NetworkDialogsTest, PropertyDialogCarriesTheTextAcrossTheMaskAndChecksTheFieldShown)
{
    TQNetworkPropertyWindowController dialog(QStringLiteral("<b>net</b>"), QStringLiteral("saved-pass"));
    dialog.show();
    EXPECT_EQ(dialog.passwordTextField()->text(), QStringLiteral("saved-pass"));
    EXPECT_EQ(dialog.passwordTextField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.shownField(), dialog.passwordTextField());
    // Checking the button swaps which of the two fields is visible; the text has to follow, so the
    // plain field must now hold "saved-pass" as well.
    dialog.passwordMaskButton()->setChecked(true); // state 1: the plain field
    EXPECT_EQ(dialog.shownField(), dialog.visibleTextField());
    EXPECT_TRUE(dialog.visibleTextField()->isVisible());
    EXPECT_FALSE(dialog.passwordTextField()->isVisible());
    EXPECT_EQ(dialog.visibleTextField()->text(), QStringLiteral("saved-pass"));
    // Five characters, typed into the plain field only. A check that looked at a masked field
    // still holding the ten characters of "saved-pass" would let this through.
    dialog.visibleTextField()->setText(QStringLiteral("short"));
    dialog.dialogOK();
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_EQ(frontEnd.alerts()[0].message, TQNetworkSetting::passwordMessage());
    EXPECT_FALSE(dialog.closed());
    // Back to the mask: the typed text goes along; exactly 8 is enough.
    dialog.visibleTextField()->setText(QStringLiteral("12345678"));
    // The refused dialog is still open, so the same one goes on: the mask comes back, and the
    // eight digits must have moved to the masked field before OK reads it.
    dialog.passwordMaskButton()->setChecked(false);
    EXPECT_EQ(dialog.passwordTextField()->text(), QStringLiteral("12345678"));
    dialog.dialogOK();
    EXPECT_TRUE(dialog.closed());
    EXPECT_EQ(dialog.password(), QStringLiteral("12345678"));
    // The network's name is shown as it came over the air, not as markup.
    bool plain = false;
    // One label has to meet both conditions. QLabel's default format, AutoText, would take the <b>
    // for markup and show the name in bold.
    for (QLabel *l : dialog.findChildren<QLabel *>())
        plain = plain || (l->text().contains(QStringLiteral("<b>net</b>")) && l->textFormat() == Qt::PlainText);
    EXPECT_TRUE(plain);
}

TEST_F(NetworkDialogsTest, TargetSelectionLayoutForEachRoleAndTarget)
{
    using M = TQConnectionMode;
    // The expected height and visible parts for each case. For the server, the own network area
    // adds 58 to the base of 456 (514) and the list adds 128 (584); for the client, the list adds
    // 134 to 290 (424). The client has no OwnNetwork row because its button is hidden there.
    const struct
    {
        bool server;
        TQConnectionMode mode;
        int height;
        bool mynet, list, self;
    } rows[] = {
        {true, M::EasyConnection, 456, false, false, true}, {true, M::OwnNetwork, 514, true, false, true},
        {true, M::OtherNetwork, 584, false, true, true},    {true, M::Offline, 456, false, false, true},
        {false, M::EasyConnection, 290, false, false, false}, {false, M::OtherNetwork, 424, false, true, false},
        {false, M::Offline, 290, false, false, false},
    };
    for (const auto &r : rows) {
        // Every dialog starts on Offline, so the click below changes the target in all rows but
        // the two Offline ones, where the layout must simply stay right.
        TQNetworkSettingTargetSelectionWindowController dialog(r.server, M::Offline, QStringLiteral("mine"), pass8);
        // Answers with an empty list, so the layout doesn't depend on the networks around the
        // machine running the test.
        dialog.setScanner([](bool) { return TQNetworkSetting::SsidList{}; });
        dialog.show();
        QApplication::processEvents();
        dialog.choiceButton(r.mode)->click();
        QApplication::processEvents();
        const QString what = QStringLiteral("%1 mode %2").arg(r.server ? "server" : "client").arg(tqValue(r.mode));
        EXPECT_EQ(dialog.connectionMode(), r.mode) << qPrintable(what);
        EXPECT_EQ(dialog.height(), r.height) << qPrintable(what);
        // isVisible() is true only when all the parents are shown too, which is why the dialog
        // must be shown before these checks.
        EXPECT_EQ(dialog.mynetAreaGroup()->isVisible(), r.mynet) << qPrintable(what);
        EXPECT_EQ(dialog.otherNetworkScrollView()->isVisible(), r.list) << qPrintable(what);
        EXPECT_EQ(dialog.choiceButton(M::OwnNetwork)->isVisible(), r.self) << qPrintable(what);
        // All four buttons are compared, not just the clicked one: the three that aren't chosen
        // must have gone back to their own images. Buttons hidden for the client are checked as
        // well.
        for (TQConnectionMode m : {M::EasyConnection, M::OwnNetwork, M::OtherNetwork, M::Offline}) {
            const auto images = TQNetworkSetting::choiceImages(m, r.mode);
            EXPECT_EQ(dialog.choiceButton(m)->normalImageName(), images.normal) << qPrintable(what);
            EXPECT_EQ(dialog.choiceButton(m)->hoverImageName(), images.hover);
            EXPECT_EQ(dialog.choiceButton(m)->pressedImageName(), images.pressed);
        }
        // Every child fits in the height the role and target give.
        for (QWidget *w : dialog.findChildren<QWidget *>())
            if (w->isVisible() && w->parentWidget() == &dialog)
                EXPECT_LE(w->geometry().bottom(), dialog.height()) << qPrintable(what + u' ' + w->objectName());
    }
}

TEST_F(NetworkDialogsTest, TargetSelectionOKChecksAndAnswers)
{
    // The list, as the role's filter gives it; another network needs a row.
    const TQNetworkSetting::SsidList scan{ssid(QStringLiteral("W_Velmora_easy_network")), ssid(QStringLiteral("W_alpha"), 20),
                                          ssid(QStringLiteral("L_beta")), ssid(QStringLiteral("W_gamma"), 90)};
    // The scanner holds this counter and the scan list by reference. Both are declared before the
    // dialog, so they outlive it.
    int scans = 0;
    TQNetworkSettingTargetSelectionWindowController dialog(true, TQConnectionMode::OtherNetwork, QStringLiteral("mine"), pass8);
    // Has to be in place before show(), since a dialog opened on another network scans right away.
    dialog.setScanner([&](bool server) {
        ++scans;
        return TQNetworkSetting::filterOtherNetworks(scan, server);
    });
    QAbstractItemModel *networks = dialog.tableView()->model();
    // Watches the model's signals and structure and aborts at the first inconsistency. It is
    // attached before show(), so the first fill is checked as well as the refresh.
    QAbstractItemModelTester tester(networks, QAbstractItemModelTester::FailureReportingMode::Fatal);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(scans, 1) << "another network fills the list at once";
    ASSERT_EQ(networks->rowCount(), 2);
    EXPECT_EQ(TQUiTest::cell(dialog.tableView(), 0), QStringLiteral("alpha"));
    EXPECT_EQ(TQUiTest::cell(dialog.tableView(), 1), QStringLiteral("gamma"));
    EXPECT_FALSE(networks->index(1, 1).data(Qt::DecorationRole).value<QIcon>().isNull()) << "the signal image";
    EXPECT_EQ(dialog.networkNameLabel()->text(), QStringLiteral("mine"));
    EXPECT_EQ(dialog.passwordLabel()->text(), QString(8, QChar(0x25CF)));
    // The list has two rows but none is selected, so OK must refuse: filling the list doesn't pick
    // a network for the user.
    dialog.dialogOK();
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_EQ(frontEnd.alerts()[0].message, TQNetworkSetting::noTargetMessage());
    EXPECT_FALSE(dialog.closed());
    // findChild() matches the object name letter by letter, so this spelling must stay the same as
    // the one the dialog sets.
    dialog.findChild<QPushButton *>(QStringLiteral("netwrokRefreshButton"))->click();
    EXPECT_EQ(scans, 2);
    TQUiTest::laidOut(&dialog);
    // Item views take their mouse events on the viewport, and visualRect() is in the viewport's
    // coordinates, so the click must go there and not to the view itself.
    QTest::mouseClick(dialog.tableView()->viewport(), Qt::LeftButton, {},
                      dialog.tableView()->visualRect(networks->index(1, 0)).center());
    dialog.dialogOK();
    EXPECT_TRUE(dialog.closed());
    EXPECT_EQ(dialog.answer(), TQWindowAnswer::Ok);
    ASSERT_TRUE(dialog.ssidInfo());
    // The answer carries the full network name, prefix included, although the row the user clicked
    // reads just "gamma".
    EXPECT_EQ(dialog.ssidInfo()->ssid, QStringLiteral("W_gamma"));
    EXPECT_EQ(dialog.connectionMode(), TQConnectionMode::OtherNetwork);

    // An empty list with another network is refused too; other modes need nothing.
    for (TQConnectionMode mode : {TQConnectionMode::OtherNetwork, TQConnectionMode::EasyConnection,
                                  TQConnectionMode::OwnNetwork, TQConnectionMode::Offline}) {
        TQNetworkSettingTargetSelectionWindowController d(true, mode, QString(), QString());
        d.setScanner([](bool) { return TQNetworkSetting::SsidList{}; });
        d.show();
        QApplication::processEvents();
        d.dialogOK();
        // With nothing to select, only OtherNetwork may stay open; the other three close at once.
        // None of the four may hand back a network.
        EXPECT_EQ(d.closed(), mode != TQConnectionMode::OtherNetwork) << tqValue(mode);
        EXPECT_FALSE(d.ssidInfo());
    }
    alertMessages();
}

TEST_F(NetworkDialogsTest, ChangingTheOwnNetworkTakesNewValuesOnlyOnOK)
{
    TQNetworkSettingTargetSelectionWindowController dialog(true, TQConnectionMode::OwnNetwork, QStringLiteral("mine"), pass8);
    dialog.show();
    // Must be set up before changeMyNetwork(), which doesn't return until its modal dialog ends.
    // The handler runs while that dialog is up and finds it by its object name.
    whenModal(QStringLiteral("NetworkSettingMyNetWindow"), [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    dialog.changeMyNetwork();
    EXPECT_EQ(dialog.networkName(), QStringLiteral("mine"));
    EXPECT_EQ(dialog.networkNameLabel()->text(), QStringLiteral("mine"));
    whenModal(QStringLiteral("NetworkSettingMyNetWindow"), [](QWidget *w) {
        // The second dialog opens with "mine" again, so the cancelled one left nothing behind.
        EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("networkNameTextField"))->text(), QStringLiteral("mine"));
        w->findChild<QLineEdit *>(QStringLiteral("networkNameTextField"))->setText(QStringLiteral("ours"));
        w->findChild<QLineEdit *>(QStringLiteral("passwordTextField"))->setText(QStringLiteral("0123456789"));
        w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    dialog.changeMyNetwork();
    EXPECT_EQ(dialog.networkName(), QStringLiteral("ours"));
    EXPECT_EQ(dialog.password(), QStringLiteral("0123456789"));
    EXPECT_EQ(dialog.networkNameLabel()->text(), QStringLiteral("ours"));
    // Ten dots for the ten digits just entered: the label follows the new pass phrase's length
    // without showing it.
    EXPECT_EQ(dialog.passwordLabel()->text(), QString(10, QChar(0x25CF)));
}

TEST_F(NetworkDialogsTest, ClosingAnyDialogAnswersOneOnce)
{
    std::vector<std::unique_ptr<TQModalDialog>> dialogs;
    dialogs.push_back(std::make_unique<TQNetworkSettingMyNetWindowController>(QStringLiteral("a"), pass8));
    dialogs.push_back(std::make_unique<TQNetworkSettingOnFirstStartUpWindowController>());
    dialogs.push_back(std::make_unique<TQNetworkPropertyWindowController>(QStringLiteral("n"), pass8));
    dialogs.push_back(std::make_unique<TQChannelSettingWindowController>(3));
    dialogs.push_back(std::make_unique<TQNetworkSettingTargetSelectionWindowController>(true, TQConnectionMode::EasyConnection, QString(), QString()));
    for (auto &d : dialogs) {
        int finished = 0;
        QObject::connect(d.get(), &QDialog::finished, [&](int) { ++finished; });
        // An OK that comes after the close must change nothing: the answer stays Cancel and
        // finished() isn't sent a second time. Most of these dialogs hold values that would pass
        // their OK check, so it isn't a refusal that keeps the answer.
        whenModal(d->objectName(), [](QWidget *w) {
            w->close(); // the window button
            static_cast<TQModalDialog *>(w)->dialogOK();
        });
        EXPECT_EQ(d->runModal(), TQWindowAnswer::Cancel) << qPrintable(d->objectName());
        EXPECT_EQ(finished, 1) << qPrintable(d->objectName());
    }
}

TEST_F(NetworkDialogsTest, ChannelListSelectsTheStoredPositionAndAnswersTheChosenOne)
{
    // Positions 0 to 13 are valid for the 14 entries. Anything outside, here 99 and -1, falls back
    // to the first entry.
    for (const auto &[stored, shown] : {std::pair{0, 0}, std::pair{6, 6}, std::pair{13, 13}, std::pair{99, 0}, std::pair{-1, 0}}) {
        TQChannelSettingWindowController dialog(stored);
        EXPECT_EQ(dialog.channelNumberButton()->currentIndex(), shown) << stored;
        EXPECT_EQ(dialog.channelNumberButton()->count(), 14);
    }
    TQChannelSettingWindowController dialog(1);
    // The answer is the position in the list, not the text of the entry: position 11 comes back as
    // 11, replacing the stored 1.
    dialog.channelNumberButton()->setCurrentIndex(11);
    dialog.dialogOK();
    EXPECT_EQ(dialog.channelNumber(), 11);
    EXPECT_EQ(dialog.answer(), TQWindowAnswer::Ok);
}

TEST_F(NetworkDialogsTest, AboutNetworkShowsTheBundledPageOfTheLanguage)
{
    for (const auto &[locale, word] : {std::pair{QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("かんたん接続")},
                                       std::pair{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Easy Connection")}}) {
        // Installed before the window is built, so that the page is picked for this language.
        TQTranslation::install(locale);
        TQAboutNetworkWindowController window;
        window.showWindow();
        EXPECT_TRUE(window.webView()->toPlainText().contains(word)) << qPrintable(window.webView()->toPlainText().left(200));
        EXPECT_TRUE(window.webView()->toPlainText().contains(QStringLiteral("10101")));
        // Read, it goes away by Escape or Ctrl+W.
        for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
            // Shown anew for each key, because the key before it hid the window.
            window.showWindow();
            // Qt matches a window's shortcuts only while that window is active, so the key must
            // wait for activation.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // Sent to the page widget, not the window: the browser must not swallow the keys when
            // it has the focus.
            QTest::keyClick(window.webView(), key.key(), key.keyboardModifiers());
            EXPECT_FALSE(window.isVisible()) << QKeySequence(key).toString().toStdString();
        }
    }
    // The loop ends with English installed, so Japanese is put back for the tests that follow in
    // the same process.
    TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
}

TEST_F(NetworkDialogsTest, FrontEndRunsTheDialogsAndHandsTheirAnswersBack)
{
    TQMainWindowController main;
    TQSplashWindowController splash;
    // Takes pointers to the two windows, which are declared first and so are destroyed after it.
    TQQtFrontEnd qt(&main, &splash);
    // The front end takes the role from here, which is why the target selection further down
    // appears in its client layout.
    TQGlobalData::sharedManager()->setSoftType(TQSoftType::Client);

    whenModal(QStringLiteral("NetworkPropertyWindow"), [](QWidget *w) {
        EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("passwordTextField"))->text(), QStringLiteral("saved123"));
        w->findChild<QLineEdit *>(QStringLiteral("passwordTextField"))->setText(QStringLiteral("typed-anew"));
        w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    // Goes in as the saved pass phrase that fills the field and comes back as the typed one. After
    // the cancelled run below it must still be "typed-anew".
    QString pass = QStringLiteral("saved123");
    TQSsidInfo info;
    info.ssid = QStringLiteral("L_theirs");
    EXPECT_EQ(qt.networkProperty(info, pass), TQWindowAnswer::Ok);
    EXPECT_EQ(pass, QStringLiteral("typed-anew"));
    whenModal(QStringLiteral("NetworkPropertyWindow"), [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(qt.networkProperty(info, pass), TQWindowAnswer::Cancel);
    EXPECT_EQ(pass, QStringLiteral("typed-anew"));

    whenModal(QStringLiteral("NetworkSettingOnFirstStartUpWindow"), [](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("networkNameTextField"))->setText(QStringLiteral("first"));
        w->findChild<QLineEdit *>(QStringLiteral("passwordTextField"))->setText(pass8);
        w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    QString ssidName, ssidPass;
    EXPECT_EQ(qt.networkSettingOnFirstStartUp(ssidName, ssidPass), TQWindowAnswer::Ok);
    EXPECT_EQ(ssidName, QStringLiteral("first"));
    EXPECT_EQ(ssidPass, pass8);

    // The client software's target selection: no own network; offline chosen.
    whenModal(QStringLiteral("NetworkSettingTargetSelectionWindow"), [](QWidget *w) {
        EXPECT_FALSE(w->findChild<QWidget *>(QStringLiteral("connectSelfNetworkButton"))->isVisible());
        // The same 290 as the client's EasyConnection row in the layout table, since that is the
        // mode passed in below.
        EXPECT_EQ(w->height(), 290);
        w->findChild<TQChoiceButton *>(QStringLiteral("connectOfflineButton"))->click();
        w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    QString name = QStringLiteral("mine"), password = pass8;
    std::shared_ptr<TQSsidInfo> chosen;
    // Starts on a mode other than the one the handler clicks, so that finding Offline afterwards
    // proves the answer was copied back.
    TQConnectionMode mode = TQConnectionMode::EasyConnection;
    EXPECT_EQ(qt.networkSettingTargetSelection(name, password, chosen, mode), TQWindowAnswer::Ok);
    EXPECT_EQ(mode, TQConnectionMode::Offline);
    EXPECT_FALSE(chosen);

    // The start-up's help opens the notice window, queued.
    qt.openHelpAndAboutNetwork();
    // Delivers the queued request; until the event loop has run, the window can't be expected to
    // exist.
    QApplication::processEvents();
    ASSERT_TRUE(main.toolWindows()->aboutNetworkWindow());
    EXPECT_TRUE(main.toolWindows()->aboutNetworkWindow()->isVisible());
}
