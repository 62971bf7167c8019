// The keys of the file views and the questions they lead to, driven as a
// user drives them: key presses on the real views and on the real alert
// boxes of the Qt front end, in Japanese and in English, against this
// computer's own device folder and a member serving on loopback. What is
// kept or lost is checked on disk.
#include "tests/ui/uitest_support.h"
#include "boxes/boxmanager.h"
#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "tests/helpers/testmember.h"
#include "tests/support/application.h"
#include "tests/tools/cli_support.h"
#include "ui/copy/copywindow.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
using TQUiTest::pump;
using TQUiTest::whenModal;

QStringList shownNames(TQExplorerViewController &pane)
{
    QStringList names;
    for (int row = 0; row < pane.sortModel()->rowCount(); ++row)
        names << pane.sortModel()->index(row, 0).data().toString();
    return names;
}

struct Language
{
    const char *name;
    QLocale locale;
    QString deleteTitle; // the delete question's title in it
};

const Language languages[] = {
    {"ja", QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("データの削除")},
    {"en", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Delete Data")}};

class KeysTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        drive = pathIn(QStringLiteral("own"));
        writeTestDrive(drive, {{QStringLiteral("Photos"), true}, {QStringLiteral("Work"), false}});
        becomeServerMember(drive);
        member = std::make_unique<CliMember>(QStringLiteral("127.0.15.2"), pathIn(QStringLiteral("member")));
        bool up = false;
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = member->start(0);
        ASSERT_TRUE(up) << "the member did not start";
        TQConfig::set(TQConfig::SharingPort, QString::number(member->port()));
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.15.1"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        QDir().mkpath(pathIn(QStringLiteral("scratch")));
        // The alerts are the real message boxes.
        TQFrontEnd::setInstance(&qt);
    }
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
        auto p = kind == TQExplorerViewController::Own
                     ? std::make_unique<TQExplorerViewController>(kind, QString(), 0)
                     : std::make_unique<TQExplorerViewController>(kind, member->address(), 1);
        p->resize(700, 480);
        p->show();
        pump([&] { return !p->loading() && !p->currentDir().isEmpty(); }, 20000);
        EXPECT_FALSE(p->loading()) << qPrintable(p->errorText());
        return p;
    }
    // Where a name of the pane's box folder lies on disk.
    QString onDisk(TQExplorerViewController::Kind kind, const QString &name) const
    {
        return kind == TQExplorerViewController::Own ? drive + QStringLiteral("/Photos/") + name
                                                     : member->path(QStringLiteral("Pub/") + name);
    }
    bool settle(TQExplorerViewController &p)
    {
        pump([&] { return !p.loading(); }, 20000);
        return !p.loading();
    }

    QString drive;
    std::unique_ptr<CliMember> member;
    TQQtFrontEnd qt{nullptr, nullptr};
};

// Presses Escape on every modal window that comes up while it lives.
class EscapeEveryQuestion
{
public:
    EscapeEveryQuestion()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget(); w && !w->property("escaped").toBool()) {
                w->setProperty("escaped", true);
                ++asked;
                QTest::keyClick(w, Qt::Key_Escape);
            }
        });
        m_timer.start();
    }
    int asked = 0;

private:
    QTimer m_timer;
};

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
            writeFile(onDisk(kind, QStringLiteral("keep.txt")), "kept");
            auto p = pane(kind);
            ASSERT_TRUE(shownNames(*p).contains(QStringLiteral("keep.txt")));
            for (const auto &way : ways) {
                SCOPED_TRACE(way.name);
                p->selectNames({QStringLiteral("keep.txt")});
                QString title;
                whenModal([&](QWidget *w) {
                    auto *box = qobject_cast<QMessageBox *>(w);
                    ASSERT_NE(box, nullptr);
                    title = box->windowTitle();
                    way.answer(box);
                });
                p->listView()->setFocus();
                QTest::keyClick(p->listView(), Qt::Key_Delete, way.keys);
                EXPECT_EQ(title, language.deleteTitle) << "the question was asked";
                ASSERT_TRUE(settle(*p));
                EXPECT_TRUE(QFile::exists(onDisk(kind, QStringLiteral("keep.txt"))));
            }
            if (kind == TQExplorerViewController::Own) {
                // The box delete question backs out the same way.
                const QString box = p->boxes().at(1).name();
                whenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
                p->deleteBox(1);
                EXPECT_EQ(p->boxes().at(1).name(), box);
                EXPECT_TRUE(QFileInfo(drive + u'/' + box).isDir());
            }
            // The destructive button, and only it, deletes.
            p->selectNames({QStringLiteral("keep.txt")});
            whenModal([](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QPushButton *destroy = buttonWithRole(box, QMessageBox::DestructiveRole);
                if (!destroy) {
                    ADD_FAILURE() << "the delete button has no destructive role";
                    box->close();
                    return;
                }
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
        p->openDir(top + QStringLiteral("/Inner"));
        ASSERT_TRUE(settle(*p));
        EscapeEveryQuestion questions;
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(p->listView()),
                                        static_cast<QAbstractItemView *>(p->iconView())}) {
            if (view == p->iconView()) {
                p->changeViewToIcon();
                p->moveNext();
                ASSERT_TRUE(settle(*p));
            }
            ASSERT_EQ(p->currentDir(), top + QStringLiteral("/Inner"));
            p->selectNames({QStringLiteral("file.txt")});
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Backspace);
            ASSERT_TRUE(settle(*p));
            EXPECT_EQ(p->currentDir(), top);
            EXPECT_TRUE(p->canNext());
        }
        EXPECT_EQ(questions.asked, 0) << "Backspace asked a question";
        EXPECT_TRUE(QFile::exists(member->path(QStringLiteral("Pub/Inner/file.txt"))));
    }
}

// The alerts the core asks with several buttons: Escape and the close box
// give the answer that backs out, Return never presses a destructive
// button, whatever language the titles are in.
TEST_F(KeysTest, AlertsBackOutByRoleInEveryLanguage)
{
    struct Case
    {
        const char *name;
        TQAlertRequest request;
        TQAlertAnswer backOut;
        TQAlertAnswer onReturn;
    };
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
                whenModal([&](QWidget *w) { close(qobject_cast<QMessageBox *>(w)); });
                EXPECT_EQ(qt.alert(c.request), c.backOut);
            }
            whenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
            EXPECT_EQ(qt.alert(c.request), c.onReturn);
        }
    }
}
