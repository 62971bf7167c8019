/*
 * Brings the application from launch to running, keeps its monitor loop going and winds the run
 * down. initialize() wraps runSequence(), whose steps depend on their order: the device search
 * fixes the role, the role decides where the receive box lies, and the device's addresses come
 * before its mode, routes and networks. The steps pass their results on through the shared
 * TQGlobalData. A step ends the start-up by returning false after showing its failure, or by
 * throwing, which initialize() turns into a log entry. finish() may cut in from another thread; an
 * atomic flag and m_lock decide who stops the server and the monitor.
 */
#include "runtime/app.h"

#include "boxes/diskformat.h"
#include "boxes/fileoperationmanager.h"
#include "members/memberfileoperations.h"
#include "boxes/scratchfolder.h"
#include "core/alert.h"
#include "runtime/appmonitor.h"
#include "core/translation.h"
#include "members/deliveryledger.h"
#include "members/deliveryretrier.h"
#include "core/config.h"
#include "core/connectmonitor2.h"
#include "core/constants.h"
#include "core/deviceinfo.h"
#include "core/exception.h"
#include "core/frontendcall.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/misc.h"
#include "core/serverproxy.h"
#include "core/usersetting.h"
#include "core/mainthread.h"
#include "core/wait.h"
#include "device/netapi.h"
#include "device/ssidinfo.h"
#include "device/versioncheckdata.h"
#include "device/wifi/commonfunctions.h"
#include "device/wifi/wlanapi.h"
#include "core/chatmsgmanager.h"
#include "members/membermanager.h"
#include "network/maintoolcontroller.h"
#include "network/routes.h"
#include "protocol/server.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// A pause of the start-up ended because the application is finishing: the
// sequence stops without a message.
struct Finishing
{
};

// A sleep that reports false becomes an exception, so start-up steps need no check after each
// wait. Call it just from code that runs under initialize(), which catches Finishing.
void pause(std::chrono::milliseconds time)
{
    if (!TQWait::sleep(time))
        throw Finishing{};
}

// The text is captured by value, so the closure owns its copy whenever the front end runs it.
void progress(const QString &text)
{
    onFrontEnd([text](TQFrontEnd *f) { f->setProgressMessage(text); });
}

TQGlobalData *global()
{
    return TQGlobalData::sharedManager();
}

const QString deviceNotFound = QStringLiteral("GatewayIP and ListenIP not found.");
const QString modeUnreadable = QT_TRANSLATE_NOOP("core", "ヴェルモラデバイスの動作モードを取得できません。");

// A file standing where the folder belongs counts as missing: making the
// folder then fails, rather than the start-up going on without it.
void makeHiddenFolder(const QString &path)
{
    // An existing folder is accepted as it is, which makes repeated starts harmless. A failed
    // creation throws and so reaches the user as failure row 5.
    if (TQFileOperationManager::isDirectory(path))
        return;
    if (!TQFileOperationManager::makeDirectory(path, false, true, QString()))
        throw TQException(QStringLiteral("error"), QStringLiteral("Create directory fail."));
}

// The client software's receive-only box lies in the shared scratch
// directory; one that another user made there (or a link planted in its
// place) is not used: this user's private scratch folder takes it instead.
QString clientReceiveBox()
{
    const QString shared = QDir(TQConfig::scratchDir()).filePath(QStringLiteral("_RECVBOX"));
    const QFileInfo info(shared);
    // exists() follows links and is false for one that points nowhere, so the link test is needed
    // too: without it a dangling link would pass for a free path.
    if (!info.exists() && !info.isSymLink())
        return shared;
    // isDir() and ownerId() follow links as well, so a link to one of this user's own folders
    // would pass without the middle test.
    if (info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid())
        return shared;
    // An empty path means there is no private folder to fall back on. The start-up then ends with
    // an exception rather than using the refused folder.
    const QString own = TQScratchFolder::path();
    TQLog::error(QStringLiteral("%1 is not this user's folder; using the private scratch folder").arg(shared));
    if (own.isEmpty())
        throw TQException(QStringLiteral("error"), QStringLiteral("Create directory fail."));
    return QDir(own).filePath(QStringLiteral("_RECVBOX"));
}
} // namespace

TQApp::TQApp() : m_toolController(std::make_unique<TQMainWindowToolController>())
{
    // The file operations reach other members through the sharing
    // commands; static libraries give no dependable self-registration.
    TQMemberFileOperations::install();
}

TQApp::~TQApp()
{
    // This does nothing if finish() has already run. The join after it covers the case where
    // finish() ran on the monitor thread: a thread cannot join itself, so the handle was left in
    // m_monitorThread. Destroying a std::thread that is still joinable would terminate the
    // program.
    finish();
    TQMainThread::join(m_monitorThread);
}

bool TQApp::finished() const
{
    return m_finishing;
}

int TQApp::serverPort() const
{
    // The lock keeps the server from being moved out by finish() between the test and the call.
    // After finish() has taken it, the port reads 0 again.
    QMutexLocker l(&m_lock);
    return m_server ? m_server->port() : 0;
}

void TQApp::showFailure(int row, const TQText &informativeText)
{
    static const struct
    {
        const char *message;
        const char *informative;
    } rows[] = {
        {QT_TRANSLATE_NOOP("core", "ヴェルモラのデータ共有サービス（Velmorad）が起動していません。"),
         QT_TRANSLATE_NOOP("core", "無効にしている場合は有効にしてから、アプリを起動してください。")},
        {QT_TRANSLATE_NOOP("core", "複数のヴェルモラデバイスが挿入されているため起動できません。"),
         QT_TRANSLATE_NOOP("core", "不要なヴェルモラデバイスを取り外してから、アプリを起動してください。")},
        {QT_TRANSLATE_NOOP("core", "無線LANデバイスを有効にしてください。"), ""},
        {QT_TRANSLATE_NOOP("core", "ヴェルモラデバイスを認識することができません。"),
         QT_TRANSLATE_NOOP("core", "ドライバが正常にインストールされていない可能性があります。\n"
         "セキュリティソフトがインストールされている場合は、設定をご確認の上で再度お試しください。")},
        {QT_TRANSLATE_NOOP("core", "アプリの初期化中にエラーが発生しました。"), ""},
    };
    // Rows count from 1 and the table from 0, so row 2 reads rows[1]. A number outside 1 to 5
    // shows nothing. Adding a row means changing this bound as well.
    if (row < 1 || row > 5)
        return;
    const auto &r = rows[row - 1];
    // Row 5 takes its detail from the caller, as the reason is known just at run time; for the
    // other rows a passed text is ignored.
    const TQText informative = row == 5 ? informativeText : TQText(r.informative);
    TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), r.message, QStringLiteral("OK"), {}, {}, informative);
}

TQApp::EjectResult TQApp::ejectDevice()
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    // Set before the eject is asked for, so the monitors are already held when the device
    // disappears. The early return below leaves it set, because ejectAnswered() then lets the run
    // end.
    g->setTerminating(true);
    EjectResult result;
    const auto device = g->deviceInfo();
    if (g->softType() != TQSoftType::Server || !device || device->bsdName().isEmpty())
        return result;
    result.asked = true;
    result.bsdName = device->bsdName();
    // Preset to a failure: if the call throws, no status is assigned, and ejectAnswered() takes
    // any value but 0 as a failed eject.
    result.status = -1;
    try {
        result.status = TQServerProxy::sharedManager()->ejectDevice(result.bsdName);
        result.reason = QStringLiteral("error code:%1").arg(result.status);
    } catch (const TQException &e) {
        result.reason = e.reason();
    }
    return result;
}

bool TQApp::ejectAnswered(const EjectResult &result)
{
    // Nothing was ejected, as in the client role, so there is nothing to tell the user and the run
    // may end.
    if (!result.asked)
        return true;
    if (result.status != 0) {
        TQLog::error(QStringLiteral("the device could not be ejected; the application goes on. bsdName=%1 , %2")
                         .arg(result.bsdName, result.reason));
        // Cleared before the alert is raised, so that resuming the monitors does not hang on the
        // user's reply.
        TQGlobalData::sharedManager()->setTerminating(false);
        TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), QT_TRANSLATE_NOOP("core", "ヴェルモラデバイスを取り出せませんでした。"),
                       QStringLiteral("OK"), {}, {}, result.reason);
        return false;
    }
    TQAlert::information(QT_TRANSLATE_NOOP("core", "ヴェルモラ"),
                         QT_TRANSLATE_NOOP("core", "「ヴェルモラ」はコンピュータから安全に取り外すことができます。"),
                         QStringLiteral("OK"));
    return true;
}

qint64 TQApp::userIdNow()
{
    // The constant is the number of seconds from 1601-01-01 to 1970-01-01. A clock at 1.250 s
    // after 1970 began gives (1 + 11644473600) * 1000 + 250 = 11644473601250.
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() + 11644473600LL;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() % 1000;
    // The remainder of a negative number is negative in C++, so a clock set before 1970 would
    // subtract milliseconds; it counts as 0 instead.
    return seconds * 1000 + (ms < 0 ? 0 : ms);
}

bool TQApp::initialize()
{
    // No exception of these three kinds leaves this method, and each leads to false with
    // m_initialized still unset. Finishing has no base class, so it needs its own handler; it is
    // logged without an alert, since the user has already asked for the end.
    try {
        const bool ok = runSequence();
        m_initialized = ok;
        return ok;
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("exception: %1").arg(e.description()));
        showFailure(5, e.reasonText());
    } catch (const Finishing &) {
        TQLog::info(QStringLiteral("start-up stopped: the application is finishing"));
    } catch (const std::exception &e) {
        const QString reason = QString::fromLocal8Bit(e.what());
        TQLog::error(QStringLiteral("exception: %1").arg(reason));
        showFailure(5, reason);
    }
    return false;
}

bool TQApp::runSequence()
{
    TQGlobalData *g = global();
    pause(1s);
    progress(QT_TRANSLATE_NOOP("core", "ヴェルモラの起動中．．．"));
    g->setApRssi(TQCommonFunctions::getApSignal());
    g->setClientInfoDeal(TQConnectMonitor2::sharedManager()->clientInfoDeal(nullptr));
    // The service is checked before the device search, and the hint depends on the configured bus:
    // the system bus gets the systemctl advice, another one the command line for that bus.
    if (!TQServerProxy::sharedManager()->isServerRunning()) {
        TQLog::error(QStringLiteral("Server is not running."));
        const QString bus = TQConfig::string(TQConfig::DaemonBus, QStringLiteral("system"));
        const TQText hint = bus == QLatin1String("system")
            ? TQText(QT_TRANSLATE_NOOP("core", "データ共有サービス velmorad がシステムバスで応答しません。\"sudo systemctl start velmorad\" で起動するか（%1 グループに入っている必要があります）、\"velmorad --session\" を動かして velmora を --daemon-bus session で起動してください"))
                  .arg(QStringLiteral(VELMORA_GROUP))
            : TQText(QT_TRANSLATE_NOOP("core", "データ共有サービス velmorad がバス %1 で応答しません。先に \"velmorad --bus %1\"（または --session）を起動してください"))
                  .arg(bus);
        onFrontEnd([hint](TQFrontEnd *f) { f->startupProblem(hint); });
        showFailure(1);
        return false;
    }
    progress(QT_TRANSLATE_NOOP("core", "ヴェルモラ本体の接続を確認中．．．"));
    if (!searchDevice())
        return false;
    const bool server = g->softType() == TQSoftType::Server;
    TQLog::info(QStringLiteral("role: %1").arg(server ? QStringLiteral("server software") : QStringLiteral("client software")));
    // The reply does not decide whether the start-up goes on. Just Ok together with notConfirm set
    // to 1 stores 0, which skips the question at later starts.
    if (!server && TQUserSetting::confirmStartAsClient() != 0) {
        int notConfirm = 0;
        const TQWindowAnswer answer = onFrontEnd([&](TQFrontEnd *f) { return f->clientSoftStartUp(notConfirm); });
        if (answer == TQWindowAnswer::Ok && notConfirm == 1)
            TQUserSetting::setConfirmStartAsClient(0);
    }
    progress(QT_TRANSLATE_NOOP("core", "ヴェルモラ本体の初期化中．．．"));
    prepareReceiveBox();
    progress(QT_TRANSLATE_NOOP("core", "ヴェルモラの各種情報取得中．．．"));
    // This narrower case has to be tested first. The next condition holds here too and would tell
    // the user to switch on a wireless device when it is NetworkManager that is absent.
    if (!server && !TQWlanApi::isWlanSupported() && TQWlanApi::isFacilityMissing()) {
        // Not the device switched off: the program that runs Wi-Fi is absent.
        onFrontEnd([](TQFrontEnd *f) {
            f->startupProblem(QT_TRANSLATE_NOOP(
                "core", "ヴェルモラ本体がつながっていないため、このコンピュータはクライアントソフトとして本体のネットワークに加わりますが、その無線LANを動かす NetworkManager が起動していません。\"sudo systemctl start NetworkManager\" で起動するか、本体をつないでください"));
        });
        TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), QT_TRANSLATE_NOOP("core", "NetworkManager が起動していません。"), QStringLiteral("OK"), {}, {},
                       QT_TRANSLATE_NOOP("core", "無線LANを使うには NetworkManager を起動してから、アプリを起動してください。"));
        return false;
    }
    if (!server && !TQWlanApi::isWlanSupported()) {
        onFrontEnd([](TQFrontEnd *f) {
            f->startupProblem(QT_TRANSLATE_NOOP(
                "core", "ヴェルモラ本体がつながっていないため、このコンピュータはクライアントソフトとして本体のネットワークに加わりますが、使える無線LANのインターフェース（NetworkManager と無線LAN機器）がありません。本体をつなぐか、無線LANをオンにしてください"));
        });
        showFailure(3);
        return false;
    }
    progress(QT_TRANSLATE_NOOP("core", "ヴェルモラ本体の各種情報取得中．　　"));
    if (!findDeviceNetwork())
        return false;
    // A client can arrive here without a gateway, because findDeviceNetwork() fails just in the
    // server role. Mode, routes and networks are then left unread and the start-up continues.
    if (!g->gatewayIp().isEmpty()) {
        readDeviceNetwork();
        if (server && !correctEasyNetwork())
            return false;
    }
    // The catalogue lies on the mounted device, which just the server role has.
    if (server)
        openCatalogue();
    TQChatMsgManager::initialize();
    firstStart();
    startServer();
    TQMemberManager::getAllZuvoMembers();
    startMonitor();
    onFrontEnd([](TQFrontEnd *f) {
        f->mainWindowInitialize();
        f->closeSplash();
    });
    if (TQUserSetting::confirmCallHelp() == 1) {
        // Cleared before the help opens, so it is offered once even if the run ends while it is
        // showing.
        TQUserSetting::setConfirmCallHelp(0);
        onFrontEnd([](TQFrontEnd *f) { f->openHelpAndAboutNetwork(); });
    }
    // Placed last because it waits for an answer from the network; by now the main window is up
    // and the monitors are running.
    checkNewVersion();
    TQLog::info(QStringLiteral("start-up complete"));
    return true;
}

// Decides the role. One device makes this computer the server at once, two or more end the
// start-up, and none within the limit makes it a client, which is a success. With an unscaled
// limit of 5 s and pauses of 100 ms that is up to about 50 looks.
bool TQApp::searchDevice()
{
    TQGlobalData *g = global();
    const auto limit = TQWait::scaled(5000ms);
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        const auto devices = TQMisc::listDevices();
        if (devices.size() >= 2) {
            TQLog::error(QStringLiteral("Plural 'Velmora device' were found."));
            showFailure(2);
            return false;
        }
        if (devices.size() == 1) {
            g->setSoftType(TQSoftType::Server);
            g->setDeviceInfo(devices.first());
            return true;
        }
        g->setSoftType(TQSoftType::Client);
        pause(100ms);
        if (std::chrono::steady_clock::now() - began >= limit)
            return true;
    }
}

// Needs the role and, for the server, the device information that searchDevice() stores, as the
// mount path is read from it without a null test. The server's box lies on the device itself, the
// client's on this computer.
void TQApp::prepareReceiveBox()
{
    TQGlobalData *g = global();
    QString recvBox;
    if (g->softType() == TQSoftType::Server) {
        const QString mountPath = g->deviceInfo()->mountPath();
        setZuvoDrivePath(mountPath);
        recvBox = QDir(mountPath).filePath(QStringLiteral("_RECVBOX"));
    } else {
        recvBox = clientReceiveBox();
    }
    g->setRecvBoxPath(recvBox);
    makeHiddenFolder(recvBox);
}

bool TQApp::findDeviceNetwork()
{
    TQGlobalData *g = global();
    TQNetApi api;
    QString gatewayIp, listenIp;
    // Both roles ask once. Just the server goes on asking, since its device is plugged in and its
    // network may still be coming up; a client may have no device network at all yet.
    if (!api.getGateway(gatewayIp, listenIp) && g->softType() == TQSoftType::Server) {
        const auto limit = TQWait::scaled(40000ms);
        const auto began = std::chrono::steady_clock::now();
        int tick = 0;
        bool found = false;
        while (std::chrono::steady_clock::now() - began < limit) {
            // Runs 1 to 30 and then back to 1. Ten ticks of 100 ms share one text, so the dots
            // change about once a second and the animation repeats about every three.
            tick = tick >= 30 ? 1 : tick + 1;
            if (tick <= 10)
                progress(QT_TRANSLATE_NOOP("core", "ヴェルモラ本体の各種情報取得中．．　"));
            else if (tick <= 20)
                progress(QT_TRANSLATE_NOOP("core", "ヴェルモラ本体の各種情報取得中．．．"));
            else
                progress(QT_TRANSLATE_NOOP("core", "ヴェルモラ本体の各種情報取得中．　　"));
            pause(100ms);
            if (api.getGateway(gatewayIp, listenIp)) {
                found = true;
                break;
            }
        }
        if (!found) {
            TQLog::error(deviceNotFound);
            showFailure(4);
            return false;
        }
    }
    // For a client whose lookup failed these may be empty, and later steps test for that.
    g->setGatewayIp(gatewayIp);
    g->setListenIp(listenIp);
    TQLog::info(QStringLiteral("device network: gateway %1, this computer %2")
                    .arg(gatewayIp.isEmpty() ? QStringLiteral("(none)") : gatewayIp,
                         listenIp.isEmpty() ? QStringLiteral("(none)") : listenIp));
    return true;
}

// Stores the device's mode and the address of the access point behind it. In client mode that
// address must be asked for; otherwise the device is the access point and its gateway address
// serves. An unreadable mode throws, which ends the start-up, while the result of the address
// query is not checked, so callers test apLanIp() for being empty.
void TQApp::readMode()
{
    TQGlobalData *g = global();
    TQNetApi api;
    int mode = TQDeviceMode::AccessPoint;
    if (!api.getVelmoraMode(g->gatewayIp(), mode))
        throw TQException(QStringLiteral("Initialize error."), modeUnreadable);
    g->setSoftMode(mode);
    if (mode == TQDeviceMode::Client) {
        QString lanIp, wanIp;
        api.getVelmoraApIps(g->gatewayIp(), lanIp, wanIp);
        g->setApLanIp(lanIp);
    } else {
        g->setApLanIp(g->gatewayIp());
    }
}

void TQApp::readDeviceNetwork()
{
    TQGlobalData *g = global();
    // Must come first: the routes and the network list below both use the access point address it
    // stores.
    readMode();
    TQNetworkRoutes::reset(g->gatewayIp(), g->listenIp(), g->apLanIp());
    if (!g->apLanIp().isEmpty()) {
        TQNetApi::SsidList list;
        TQNetApi().getVelmoraApSsids(g->apLanIp(), list);
        g->setSsidVector(list);
    }
}

// True means that the start-up can go on, also when there was nothing to correct. False comes back
// just when the device does not reappear after the change of mode.
bool TQApp::correctEasyNetwork()
{
    // A device left running the easy network as its access point after a
    // restart goes back to joining it, so that one device runs it.
    TQGlobalData *g = global();
    // Just the first network in the list is compared, and its entry may be null, so the order of
    // these tests matters: emptiness, then null, then the name.
    const auto ssids = g->ssidVector();
    if (g->softMode() != TQDeviceMode::AccessPoint || ssids.isEmpty() || !ssids.first()
        || ssids.first()->ssid != TQConstants::easyNetworkSsidL())
        return true;
    TQNetApi api;
    api.setVelmoraMode(g->gatewayIp(), TQDeviceMode::Client);
    QString gatewayIp, listenIp;
    bool found = false;
    // Changing the mode can take the device off the network for a while. 10000 tries with 10 ms
    // between them wait at least 100 s, if pauses are unscaled, before giving up.
    for (int i = 0; i < 10000; ++i) {
        if (api.getGateway(gatewayIp, listenIp)) {
            found = true;
            break;
        }
        pause(10ms);
    }
    if (!found) {
        TQLog::error(deviceNotFound);
        showFailure(4);
        return false;
    }
    g->setGatewayIp(gatewayIp);
    g->setListenIp(listenIp);
    // The mode and access point address stored before the switch no longer hold, so both are read
    // again from the new gateway.
    readMode();
    if (!g->apLanIp().isEmpty())
        g->setSsidVector({});
    return true;
}

void TQApp::openCatalogue()
{
    const QString systemFolder =
        QDir(global()->deviceInfo()->mountPath()).filePath(QStringLiteral("Velmora System"));
    // The folder has to exist before the catalogue is opened in it; a failure here throws and ends
    // the start-up.
    makeHiddenFolder(systemFolder);
    TQDiskFormat::openBoxCatalogue(systemFolder);
}

void TQApp::firstStart()
{
    // A missing user id marks the first start. The id is stored before the name is asked for, so a
    // user who declines the question is not asked again next time.
    if (!TQUserSetting::userId()) {
        TQUserSetting::setUserId(QString::number(userIdNow()));
        QString userName = TQUserSetting::userName();
        const TQWindowAnswer answer = onFrontEnd([&](TQFrontEnd *f) { return f->accountSettingOnFirstStartUp(userName); });
        if (answer == TQWindowAnswer::Ok)
            TQUserSetting::setUserName(userName);
    }
    // Unlike the name, this is asked at each server start until both values are stored, as
    // declining stores nothing.
    if (global()->softType() == TQSoftType::Server && (!TQUserSetting::mynetSsid() || !TQUserSetting::mynetPassword())) {
        QString ssid, password;
        const TQWindowAnswer answer = onFrontEnd([&](TQFrontEnd *f) { return f->networkSettingOnFirstStartUp(ssid, password); });
        if (answer == TQWindowAnswer::Ok) {
            // Registered with the log before the settings see the password, so that anything
            // logged while storing it comes after the registration.
            TQLog::addSecret(password);
            TQUserSetting::setMynetSsid(ssid);
            TQUserSetting::setMynetPassword(password);
        }
    }
}

void TQApp::startServer()
{
    auto server = std::make_unique<TQServer>();
    // Started outside the lock, so that finish() and serverPort() are not held up while the port
    // is being opened.
    server->startWithPort(TQConfig::sharingPort());
    QMutexLocker l(&m_lock);
    // finish() sets m_finishing before it takes the lock to fetch m_server. So either this test
    // sees the flag and stops the server here, or the server is stored first and finish() finds
    // it. Testing before taking the lock would leave a gap in which a running server is missed.
    if (m_finishing) {
        server->stop();
        throw Finishing{};
    }
    m_server = std::move(server);
}

void TQApp::startMonitor()
{
    QMutexLocker l(&m_lock);
    // The same agreement with finish() as in startServer(): once the flag is set no thread is
    // started, and one started before that is found through m_monitorThread.
    if (m_finishing)
        throw Finishing{};
    m_monitorThread = std::thread([this] { appMonitor(); });
    // Messages and multicasts waiting for members that are away are tried
    // again while the run lasts, whichever front end it has.
    if (global()->managedObjectContext()) {
        m_retrier = std::make_unique<TQDeliveryRetrier>();
        // Told on the main thread (queued to the notifier's home), so the
        // retries never wait for the user to read it.
        QObject::connect(TQDeliveryLedger::notifier(), &TQDeliveryNotifier::givenUp, TQDeliveryLedger::notifier(),
                         [](const QStringList &lines) {
                             TQAlert::information(
                                 QT_TRANSLATE_NOOP("core", "メッセージ"),
                                 TQText::data(QStringLiteral("%1\n\n%2"))
                                     .arg(TQText(QT_TRANSLATE_NOOP(
                                         "core", "次の配信は相手が見つからないまま待機期間を過ぎたため、中止しました。")))
                                     .arg(lines.join(u'\n')),
                                 QStringLiteral("OK"));
                         }, Qt::QueuedConnection);
        // Started after the connection is made, so that a delivery given up at the first retry is
        // still reported.
        m_retrier->start();
    }
}

namespace {
// A check that fails (the data-sharing service gone in the middle of a
// recovery, the store refusing a setting) ends that cycle, not the thread.
template <class F>
void guarded(const char *check, F work)
{
    // An exception that left the thread's function would end the whole program through
    // std::terminate. The name of the check goes into the log to tell which one failed.
    try {
        work();
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("exception at %1: %2").arg(QLatin1String(check), e.description()));
    } catch (const std::exception &e) {
        TQLog::error(QStringLiteral("exception at %1: %2").arg(QLatin1String(check), QString::fromLocal8Bit(e.what())));
    }
}
} // namespace

void TQApp::appMonitor()
{
    TQAppMonitor monitor(this);
    const auto tick = std::chrono::milliseconds(TQConfig::monitorTickMs());
    while (!TQWait::finished()) {
        // One round is 60 ticks: the member check runs at each, the device check at each fifth,
        // and the access point check once after the round. With a tick of 1000 ms that is about 1,
        // 5 and 60 s, plus the time the checks themselves take.
        for (int t = 1; t <= 60 && !TQWait::finished(); ++t) {
            if (t % 5 == 0)
                guarded("device monitor", [&] { monitor.deviceMonitor(); });
            guarded("member monitor", [&] { monitor.memberMonitor(); });
            const auto until = std::chrono::steady_clock::now() + tick;
            // The tick is slept in slices of at most 10 ms, so the end of the run is noticed
            // quickly even with a long tick. min() keeps a tick shorter than a slice from being
            // stretched.
            while (!TQWait::finished() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::min(tick, std::chrono::milliseconds(10)));
        }
        // Not once more after the end: a last registration with an access
        // point that is gone would start a recovery while the program quits.
        if (!TQWait::finished())
            guarded("access point monitor", [&] { monitor.accessPointMonitor(); });
    }
}

bool TQApp::finish()
{
    // The exchange lets one caller do the work. A later call returns true at once, even if the
    // first is still waiting for threads, so true does not mean that the end has been completed.
    if (m_finishing.exchange(true))
        return true;
    TQLog::info(QStringLiteral("finishing"));
    // Has to precede the waits below, since it is what makes paused threads return; joining the
    // monitor first could wait for a loop that never ends.
    TQWait::setFinished();
    std::unique_ptr<TQServer> server;
    {
        // The server is moved out under the lock but stopped after its release, so serverPort()
        // answers 0 meanwhile instead of blocking.
        QMutexLocker l(&m_lock);
        server = std::move(m_server);
    }
    if (server)
        server->stop();
    // Done after the server has stopped. Taking the list hands its entries over to this call for
    // removal.
    const QStringList copies = global()->takeDlFileList();
    if (!copies.isEmpty())
        TQFileOperationManager::removeFiles(copies, QString(), false);
    // A change of network or a monitor cycle still running stops at its
    // next pause; both are waited for unless this is their own thread.
    m_toolController->waitForConnectProc();
    std::thread monitor;
    {
        QMutexLocker l(&m_lock);
        // When the device monitor itself calls finish(), joining here would be a thread waiting
        // for itself. The handle then stays behind and the destructor joins it.
        if (m_monitorThread.joinable() && m_monitorThread.get_id() != std::this_thread::get_id())
            monitor = std::move(m_monitorThread);
    }
    TQMainThread::join(monitor);
    // Handled like the server: taken under the lock and stopped outside it. It is empty if the
    // start-up never reached the monitors or had no store.
    std::unique_ptr<TQDeliveryRetrier> retrier;
    {
        QMutexLocker l(&m_lock);
        retrier = std::move(m_retrier);
    }
    if (retrier)
        retrier->stop();
    return true;
}

// Compares the first two parts as numbers, not as text: 1.10 is newer than 1.2, and so are 1.3 and
// 2.0. 1.2.9 is not, because the third part is ignored, and a bare 1 counts as 1.0. The limits 1
// and 2 must be raised with this software's own version.
bool TQApp::isNewerVersion(const QString &latestVersion)
{
    const QStringList parts = latestVersion.split(u'.');
    const int major = TQNetApi::integerValue(parts.value(0));
    const int minor = parts.size() > 1 ? TQNetApi::integerValue(parts.value(1)) : 0;
    return major > 1 || (major == 1 && minor > 2);
}

std::optional<TQVersionCheckData> TQApp::newerVersion()
{
    TQVersionCheckData record;
    const int answer = TQNetApi().getVelmoraAppLatestVersion(TQConfig::updateCheckHost(), QStringLiteral("/vercheck.php"),
                                                             QStringLiteral("partnum=QTM400"), record);
    // A failed query and an answer that is not newer give the same empty result, so callers cannot
    // tell them apart and the check stays silent in both cases.
    if (answer != TQNetApi::VersionFound || !isNewerVersion(record.latestVersion))
        return std::nullopt;
    record.softwareName = QT_TRANSLATE_NOOP("core", "ヴェルモラ専用ソフト for Linux");
    TQLog::info(QStringLiteral("newer version %1 at %2").arg(record.latestVersion, record.updateUrl));
    return record;
}

void TQApp::showNewerVersion(const TQVersionCheckData &record)
{
    onFrontEnd([&](TQFrontEnd *f) { return f->softwareUpdate(record); });
}

void TQApp::checkNewVersion()
{
    if (const auto record = newerVersion())
        showNewerVersion(*record);
}
