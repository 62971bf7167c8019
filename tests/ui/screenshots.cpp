// velmora-screenshots: renders every window of the application, in both
// roles and both languages, to PNG files in a folder, on whatever platform
// Qt is given (offscreen for scripts/screenshots), so that anyone can look
// at them without a device or a network.
#include "boxes/diskformat.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "device/versioncheckdata.h"
#include "members/membermanager.h"
#include "network/connectcutoffcontroller.h"
#include "ui/about/aboutwindow.h"
#include "ui/disk/formattingwindow.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/settings/accountsettingwindows.h"
#include "ui/settings/memberlistwindow.h"
#include "ui/settings/usernamechangewindow.h"
#include "ui/startup/clientsoftstartupwindow.h"
#include "ui/startup/connectcutoffwindow.h"
#include "ui/startup/processingwindow.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

namespace {
QString folder;
QString prefix;
int written = 0;

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void save(QWidget *w, const QString &name)
{
    w->show();
    if (!w->inherits("QMainWindow"))
        w->adjustSize();
    settle();
    const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, prefix, name);
    if (!w->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        ++written;
    w->hide();
}

std::shared_ptr<TQMemberInfo> member(const QString &id, const QString &name, const QString &ip, TQSoftType softType, int color)
{
    auto m = std::make_shared<TQMemberInfo>();
    m->setMemberId(id);
    m->setMemberName(name);
    m->setMemberIp(ip);
    m->setSoftType(softType);
    m->setTabColor(color);
    m->setOnline(true);
    m->setSignalScale(4);
    return m;
}

void alerts()
{
    const TQAlertRequest rows[] = {
        {TQAlertRequest::Critical, QStringLiteral("エラー"),
         QStringLiteral("ヴェルモラのデータ共有サービス（Velmorad）が起動していません。"), QStringLiteral("OK"), {}, {},
         QStringLiteral("無効にしている場合は有効にしてから、アプリを起動してください。")},
        {TQAlertRequest::Critical, QStringLiteral("フォーマット"),
         QStringLiteral("フォーマットを実行すると、ヴェルモラの中に保存されたすべてのデータが削除されます。\n"
                        "フォーマットには時間がかかります。その間、フォーマットをキャンセルすることはできません。\n\n"
                        "フォーマットを実行しますか？"),
         QStringLiteral("いいえ"), QStringLiteral("はい"), {}, {}},
        {TQAlertRequest::Critical, QStringLiteral("ネットワーク切断"), QStringLiteral("ネットワークが切断されました。"),
         QStringLiteral("そのまま待機"), QStringLiteral("ネットワーク再構築"), QStringLiteral("キャンセル"), {}},
        {TQAlertRequest::Informational, QStringLiteral("ヴェルモラ"),
         QStringLiteral("「ヴェルモラ」はコンピュータから安全に取り外すことができます。"), QStringLiteral("OK"), {}, {}, {}},
    };
    const char *names[] = {"alert-service", "alert-format", "alert-cutoff", "alert-eject"};
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<QMessageBox> box(TQQtFrontEnd::makeAlert(rows[i]));
        save(box.get(), QLatin1String(names[i]));
    }
}

void windows(bool server)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->reset();
    g->setSoftType(server ? TQSoftType::Server : TQSoftType::Client);
    g->setInitialized(true);

    TQSplashWindowController splash;
    splash.setProgressMessage(TQTranslation::core(QStringLiteral("ヴェルモラ本体の接続を確認中．．．")));
    save(&splash, QStringLiteral("SplashWindow"));

    {
        TQMainWindowController main;
        main.resize(1000, 620);
        main.initialize();
        save(&main, QStringLiteral("MainWindow"));
        if (server) {
            main.onMemberUpdate({member(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("127.0.0.2"), TQSoftType::Server, 1),
                                 member(QStringLiteral("3"), QStringLiteral("Suzuki"), QStringLiteral("127.0.0.3"), TQSoftType::Server, 4),
                                 member(QStringLiteral("4"), QStringLiteral("田中"), QStringLiteral("127.0.0.4"), TQSoftType::Server, 6)});
            main.changeTabCount(3);
            main.resize(1200, 620);
            save(&main, QStringLiteral("MainWindow-three-panes"));
        }
        main.show();
        settle();
        for (QAction *menu : main.menuBar()->actions()) {
            main.validateAll();
            QMenu *m = menu->menu();
            m->popup(main.mapToGlobal(QPoint(0, 0)));
            settle();
            const QString file = QStringLiteral("%1/%2-menu-%3.png").arg(folder, prefix).arg(main.menuBar()->actions().indexOf(menu));
            if (m->grab().save(file))
                ++written;
            m->hide();
        }
        main.hide();
    }
    if (!server) {
        TQClientSoftStartUpWindowController notice;
        save(&notice, QStringLiteral("ClientSoftStartUpWindow"));
    }
    TQAccountSettingWindowController first(TQAccountSettingWindowController::FirstStartUp, QStringLiteral("user"));
    save(&first, QStringLiteral("AccountSettingOnFirstStartUpWindow"));
    TQAccountSettingWindowController account(server ? TQAccountSettingWindowController::Server
                                                    : TQAccountSettingWindowController::Client,
                                             QStringLiteral("山田太郎"), 4);
    save(&account, server ? QStringLiteral("AccountSettingForServerWindow") : QStringLiteral("AccountSettingForClientWindow"));
    TQUserNameChangeWindowController name(QStringLiteral("山田太郎"));
    save(&name, QStringLiteral("UserNameChangeWindow"));

    TQMemberManager::removeAll();
    TQMemberManager::add(*member(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("192.168.10.2"), TQSoftType::Server, 1));
    TQMemberManager::add(*member(QStringLiteral("3"), QStringLiteral("Suzuki"), QStringLiteral("192.168.10.3"), TQSoftType::Client, 4));
    TQMemberManager::add(*member(QStringLiteral("4"), QStringLiteral("田中"), QStringLiteral("192.168.10.4"), TQSoftType::Mobile, 6));
    TQMemberListWindowController list(server);
    if (server)
        list.findChild<QCheckBox *>(QStringLiteral("allCheckButton"))->click();
    save(&list, QStringLiteral("MemberListWindow"));
    TQMemberManager::removeAll();

    TQProcessingWindow busy;
    save(&busy, QStringLiteral("ProcessingWindow"));

    TQConnectCutOffControllerWindowController controller;
    controller.setWindowTitle(QStringLiteral("ネットワーク再構築中"));
    controller.setMessage(QStringLiteral("ネットワークを再構築しています。\nそのまま、しばらくお待ちください"));
    TQConnectCutOffWindow cutOff(&controller);
    save(&cutOff, QStringLiteral("ConnectCutOffWindow"));

    if (server) {
        TQFormattingWindowController format;
        save(&format, QStringLiteral("FormattingWindow"));
        TQFreeSpaceConfirmWindowController freeSpace(TQFreeSpaceFigures::fromBytes(10ull << 30, (10ull << 30) / 4));
        save(&freeSpace, QStringLiteral("FreeSpaceConfirmWindow"));
    }
    TQAboutVelmoraWindowController about;
    save(&about, QStringLiteral("AboutVelmoraWindow"));
    TQSoftwareUpdateWindowController update;
    TQVersionCheckData record;
    record.softwareName = QStringLiteral("ヴェルモラ専用ソフト for Mac");
    record.latestVersion = QStringLiteral("1.3.0");
    record.updateUrl = QStringLiteral("https://www.velmora.example/download/velmora-1.3.0");
    update.setVersionCheckData(record);
    update.versionTableView()->selectRow(0);
    save(&update, QStringLiteral("SoftwareUpdateWindow"));
    alerts();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora-screenshots FOLDER\n");
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (const auto &[language, locale] : {std::pair{QStringLiteral("ja"), QLocale(QLocale::Japanese, QLocale::Japan)},
                                            std::pair{QStringLiteral("en"), QLocale(QLocale::English, QLocale::UnitedStates)}}) {
        TQTranslation::install(locale);
        for (bool server : {true, false}) {
            prefix = QStringLiteral("%1-%2").arg(language, server ? QStringLiteral("server") : QStringLiteral("client"));
            windows(server);
        }
    }
    TQGlobalData::sharedManager()->reset();
    std::printf("%d images in %s\n", written, qPrintable(folder));
    return 0;
}
