#include "network/maintoolcontroller.h"

#include "core/alert.h"
#include "core/constants.h"
#include "core/exception.h"
#include "core/frontendcall.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/serverproxy.h"
#include "core/usersetting.h"
#include "core/mainthread.h"
#include "core/wait.h"
#include "device/netapi.h"
#include "device/ssidinfo.h"
#include "device/wifi/commonfunctions.h"
#include "device/wifi/wlanapi.h"
#include "device/wifi/wlanconnectionmanager.h"
#include "members/membermanager.h"
#include "network/connectbutton.h"
#include "network/routes.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {
const QString easyFailure = QT_TRANSLATE_NOOP("core", "かんたん接続の設定ができません。");
const QString mynetFailure = QT_TRANSLATE_NOOP("core", "マイネットを設定することができません。");
const QString joinFailure = QT_TRANSLATE_NOOP("core", "接続できませんでした。");
const QString easyKey = QStringLiteral("30716829");

// Thrown by a pause that ended because the application is finishing: the
// change stops where it is, as after a failure, without a message.
struct Finishing
{
};

// Callers must run under connectProc(), which catches Finishing; thrown out of another thread
// function it would end the program.
void pause(std::chrono::milliseconds time)
{
    if (!TQWait::sleep(time))
        throw Finishing{};
}

bool fail(const QString &message)
{
    TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), message, QStringLiteral("OK"));
    return false;
}

TQGlobalData *global()
{
    return TQGlobalData::sharedManager();
}

bool isServer()
{
    return global()->softType() == TQSoftType::Server;
}

std::shared_ptr<TQSsidInfo> record(const QString &ssid, const QString &password, int channel)
{
    auto info = std::make_shared<TQSsidInfo>();
    info->ssid = ssid;
    info->auth = QStringLiteral("WPA2");
    info->enc = QStringLiteral("AES");
    info->channel = channel;
    info->password = password;
    return info;
}

// The explorer panes are windows: their changes run where the front end
// wants them.
void disablePanes()
{
    const bool client = !isServer();
    onFrontEnd([client](TQFrontEnd *) {
        const auto panes = global()->explorerViewArray();
        for (int i = 0; i < panes.size(); ++i) {
            // With the server software pane 0 stays usable; the client software has every pane
            // disabled.
            if (i == 0 && !client)
                continue;
            panes[i]->setDisabled(true);
            panes[i]->setColorIndex(7);
        }
    });
}

void refreshToolBar()
{
    onFrontEnd([](TQFrontEnd *f) { f->refreshToolBar(); });
}
} // namespace

TQMainWindowToolController::~TQMainWindowToolController()
{
    joinThreads();
}

bool TQMainWindowToolController::validateUserInterfaceItem(Command command)
{
    if (global()->connecting())
        return false;
    switch (command) {
    case Command::SelectPublishBox:
        return canSelectPublishBox();
    case Command::MessageOn:
    case Command::MessageOff:
        return canMessage();
    case Command::DataMulticast:
        return canDataMulticast();
    case Command::ConfirmFreeSpace:
        return canConfirmFreeSpace();
    case Command::FormatDisk:
        return canFormatDisk();
    case Command::NetworkSetting:
    case Command::Other:
        return true;
    }
    return true;
}

bool TQMainWindowToolController::canSelectPublishBox()
{
    return isServer();
}

bool TQMainWindowToolController::canMessage()
{
    return TQCommonFunctions::getConnectionMode() != TQConnectionMode::Offline;
}

bool TQMainWindowToolController::canDataMulticast()
{
    return canMessage() && isServer();
}

bool TQMainWindowToolController::canConfirmFreeSpace()
{
    return isServer();
}

bool TQMainWindowToolController::canFormatDisk()
{
    return isServer();
}

QString TQMainWindowToolController::ssid() const
{
    QMutexLocker l(&m_lock);
    return m_ssid;
}

QString TQMainWindowToolController::password() const
{
    QMutexLocker l(&m_lock);
    return m_password;
}

std::optional<TQConnectionMode> TQMainWindowToolController::connectionMode() const
{
    QMutexLocker l(&m_lock);
    return m_connectionMode;
}

void TQMainWindowToolController::networkSetting()
{
    if (global()->connecting())
        return;
    // The saved own network and the current mode are the window's starting values; an answer other
    // than Ok starts no change.
    QString networkName = TQUserSetting::mynetSsid().value_or(QString());
    QString pass = TQUserSetting::mynetPassword().value_or(QString());
    std::shared_ptr<TQSsidInfo> info;
    TQConnectionMode mode = TQCommonFunctions::getConnectionMode();
    const TQWindowAnswer answer = onFrontEnd([&](TQFrontEnd *f) {
        return f->networkSettingTargetSelection(networkName, pass, info, mode);
    });
    if (answer == TQWindowAnswer::Ok)
        beginConnectProc(networkName, pass, info, mode);
}

void TQMainWindowToolController::beginConnectProc(const QString &ssid, const QString &password,
                                                  std::shared_ptr<TQSsidInfo> ssidInfo, TQConnectionMode connectionMode)
{
    // The threads of an earlier change must be joined first: assigning to a std::thread that is
    // still joinable ends the program.
    joinThreads();
    {
        QMutexLocker l(&m_lock);
        m_ssid = ssid;
        m_password = password;
        m_connectToSsidInfo = ssidInfo;
        if (connectionMode == TQConnectionMode::OtherNetwork && ssidInfo) {
            m_ssid = ssidInfo->ssidName();
            m_password = ssidInfo->password;
        }
        m_connectionMode = connectionMode;
    }
    if (!m_password.isEmpty())
        TQLog::addSecret(m_password);
    TQLog::info(QStringLiteral("connection procedure: mode %1 %2").arg(tqValue(connectionMode)).arg(this->ssid()));
    disablePanes();
    TQMemberManager::removeAll();
    // Set before the threads start: connectButtonRefresh() loops only while this is true and would
    // otherwise end at once. The tool bar is refreshed afterwards because
    // validateUserInterfaceItem() goes by the same flag.
    global()->setConnecting(true);
    refreshToolBar();
    m_procThread = std::thread([this] { connectProc(); });
    m_buttonThread = std::thread([this] { connectButtonRefresh(); });
}

void TQMainWindowToolController::waitForConnectProc()
{
    joinThreads();
}

void TQMainWindowToolController::joinThreads()
{
    // The helper replaces a plain join because the procedure may be waiting for a window's answer
    // from the front end. connectProc() clears the connecting flag at its end, which lets the
    // button thread finish too.
    TQMainThread::join(m_procThread);
    TQMainThread::join(m_buttonThread);
}

void TQMainWindowToolController::connectProc()
{
    try {
        runProcedure();
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("exception at connect process. ex=%1").arg(e.reason()));
    } catch (const Finishing &) {
        TQLog::info(QStringLiteral("connection procedure stopped: the application is finishing"));
    } catch (const std::exception &e) {
        TQLog::error(QStringLiteral("exception at connect process. ex=%1").arg(QString::fromLocal8Bit(e.what())));
    }
    // Reached after success, failure and each caught exception. If the flag stayed set, the button
    // thread would loop on, joinThreads() would block and the commands would stay refused.
    global()->setConnecting(false);
    TQLog::info(QStringLiteral("connection procedure ended"));
}

bool TQMainWindowToolController::runProcedure()
{
    const bool server = isServer();
    TQNetApi api;
    if (server) {
        for (int i = 0; i < 20 && !canConnectToZuvoMachine(); ++i)
            pause(500ms);
    }
    int radio = 1;
    if (server && !api.getRadioStatus(global()->gatewayIp(), radio))
        return fail(QT_TRANSLATE_NOOP("core", "ヴェルモラ機器との通信ができませんでした。"));
    const bool radioWasOff = radio == 0;

    const std::optional<TQConnectionMode> target = connectionMode();
    if (!target) {
        TQLog::error(QStringLiteral("connection procedure: no target"));
        return false;
    }
    const TQConnectionMode mode = *target;
    if (mode == TQConnectionMode::Offline) {
        pause(1000ms);
        if (server) {
            if (radioWasOff)
                return true;
            if (!api.enableRadio(global()->gatewayIp(), 0))
                return fail(QT_TRANSLATE_NOOP("core", "オフラインに設定することができません。"));
            waitCanConnectToZuvoMachine();
        }
        global()->setSsidVector({});
        return true;
    }
    if (server && radioWasOff) {
        if (!api.enableRadio(global()->gatewayIp(), 1))
            return fail(QT_TRANSLATE_NOOP("core", "無線をオンに設定することができません。"));
        pause(5000ms);
        waitCanConnectToZuvoMachine();
    }
    bool ok = false;
    switch (mode) {
    case TQConnectionMode::EasyConnection:
        ok = easyConnection(radioWasOff);
        break;
    case TQConnectionMode::OtherNetwork:
        ok = otherNetwork();
        break;
    case TQConnectionMode::OwnNetwork:
        ok = ownNetwork();
        break;
    default:
        TQLog::error(QStringLiteral("connection procedure: unknown target %1").arg(tqValue(mode)));
        return false;
    }
    if (ok)
        settle();
    return ok;
}

bool TQMainWindowToolController::setDeviceMode(int mode, const QString &failure)
{
    TQNetApi api;
    if (!api.setVelmoraMode(global()->gatewayIp(), mode))
        return fail(failure);
    waitCanConnectToZuvoMachine();
    int now = TQDeviceMode::AccessPoint;
    if (!api.getVelmoraMode(global()->gatewayIp(), now))
        return fail(failure);
    global()->setSoftMode(now);
    return true;
}

bool TQMainWindowToolController::easyConnection(bool radioWasOff)
{
    const bool server = isServer();
    if (radioWasOff)
        pause(10000ms);
    if (isScApAvailable()) {
        if (server && global()->softMode() == TQDeviceMode::AccessPoint && !setDeviceMode(TQDeviceMode::Client, easyFailure))
            return false;
        if (!connectToAp(TQConstants::easyNetworkSsid()))
            return fail(easyFailure);
        waitCanConnectToZuvoMachine();
        return true;
    }
    if (!server)
        return fail(easyFailure);
    // No device runs the easy network yet: this one becomes its access point.
    if (global()->softMode() == TQDeviceMode::Client && !setDeviceMode(TQDeviceMode::AccessPoint, easyFailure))
        return false;
    if (!TQNetApi().setVelmoraApSsids(global()->gatewayIp(), easyNetworkSsids()))
        return fail(easyFailure);
    waitCanConnectToZuvoMachine();
    return true;
}

bool TQMainWindowToolController::otherNetwork()
{
    const QString name = ssid();
    if (!name.isEmpty() && isServer() && global()->softMode() == TQDeviceMode::AccessPoint) {
        if (!TQNetApi().setVelmoraMode(global()->gatewayIp(), TQDeviceMode::Client))
            return fail(mynetFailure);
        global()->setSoftMode(TQDeviceMode::Client);
        waitCanConnectToZuvoMachine();
    }
    if (!connectToAp(name))
        return fail(joinFailure);
    waitCanConnectToZuvoMachine();
    return true;
}

bool TQMainWindowToolController::ownNetwork()
{
    // Only a device attached to this computer can run the own network; the
    // client software has none to set.
    if (!isServer())
        return fail(mynetFailure);
    if (global()->softMode() == TQDeviceMode::Client && !setDeviceMode(TQDeviceMode::AccessPoint, mynetFailure))
        return false;
    const QString name = ssid();
    const QString pass = password();
    if (!TQNetApi().setVelmoraApSsids(global()->gatewayIp(), ownNetworkSsids(name, pass, TQUserSetting::channel())))
        return fail(mynetFailure);
    waitCanConnectToZuvoMachine();
    TQUserSetting::setMynetSsid(name);
    TQUserSetting::setMynetPassword(pass);
    return true;
}

void TQMainWindowToolController::settle()
{
    TQGlobalData *g = global();
    const QString gatewayIp = g->gatewayIp();
    if (gatewayIp.isEmpty())
        return;
    TQNetApi api;
    int mode = TQDeviceMode::AccessPoint;
    if (api.getVelmoraMode(gatewayIp, mode))
        g->setSoftMode(mode);
    if (g->softMode() != TQDeviceMode::Client)
        g->setApLanIp(gatewayIp);
    const QString apLanIp = g->apLanIp();
    TQNetworkRoutes::reset(gatewayIp, g->listenIp(), apLanIp);
    g->setSsidVector({});
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (attempt > 0)
            pause(1000ms);
        TQNetApi::SsidList list;
        if (api.getVelmoraApSsids(apLanIp, list) && !list.isEmpty()) {
            g->setSsidVector(list);
            break;
        }
    }
}

bool TQMainWindowToolController::connectToAp(const QString &name)
{
    const bool server = isServer();
    const bool easy = name == TQConstants::easyNetworkSsid();
    TQSsidInfo info;
    // One network is announced under several prefixed names, see ownNetworkSsids(): the device
    // joins the W_ one, a client computer the L_ one.
    info.ssid = (server ? QStringLiteral("W_") : QStringLiteral("L_")) + name;
    info.auth = server ? QStringLiteral("WPA2") : QStringLiteral("WPA2PSK");
    info.enc = QStringLiteral("AES");
    info.password = easyKey;
    const auto askPassword = [&info]() {
        QString pass = info.password;
        const TQWindowAnswer answer = onFrontEnd([&](TQFrontEnd *f) { return f->networkProperty(info, pass); });
        if (answer == TQWindowAnswer::Cancel)
            return false;
        info.password = pass;
        TQLog::addSecret(pass);
        return true;
    };
    if (!easy) {
        // The server software shows the password window before the first try, starting from the
        // saved password; the client software tries the saved one first and asks only after a
        // failed join.
        const auto saved = TQWLanConnectionManager::find(info.ssid);
        info.password = saved ? saved->password : QString();
        if (server && !askPassword())
            return false;
    }
    info.channel = 0;
    // Repeats with each newly entered password until the join works, the user cancels or the
    // application is finishing. The easy network has a fixed key, so it gets one try and is not
    // registered.
    for (;;) {
        bool joined = false;
        if (server) {
            joined = connectToApBySsidInfo(info);
        } else {
            bool needPassword = false;
            joined = TQWlanApi::connectToAp(info, needPassword);
        }
        if (joined) {
            if (!easy)
                TQWLanConnectionManager::regist(info.ssid, info.password);
            return true;
        }
        if (easy || TQWait::finished() || !askPassword())
            return false;
    }
}

bool TQMainWindowToolController::connectToApBySsidInfo(const TQSsidInfo &ssidInfo)
{
    TQGlobalData *g = global();
    TQNetApi api;
    if (!api.connectToAP(g->gatewayIp(), &ssidInfo))
        return false;
    pause(10000ms);
    // n and m form one budget for all kinds of retry. A failed address query costs one: five in a
    // row bring m from 0 to 5 and end the loop, as continue in a do-while goes to its condition. A
    // list without the wanted name costs two: n goes 1, 3, 5, and at 5 no list is read, so the
    // result is false.
    int n = 1;
    int m = 0;
    do {
        QString lanIp, wanIp;
        if (!api.getVelmoraApIps(g->gatewayIp(), lanIp, wanIp)) {
            pause(10000ms);
            m = n;
            n = n + 1;
            continue;
        }
        g->setApLanIp(lanIp);
        if (m > 4)
            return false;
        TQNetworkRoutes::reset(g->gatewayIp(), g->listenIp(), lanIp);
        TQNetApi::SsidList list;
        bool read = false;
        while (n <= 4) {
            list.clear();
            if (api.getVelmoraApSsids(lanIp, list)) {
                read = true;
                break;
            }
            ++n;
            pause(10000ms);
        }
        if (!read)
            return false;
        // The join counts as done only when the access point itself lists the wanted name.
        for (const auto &s : list)
            if (s && s->ssid == ssidInfo.ssid)
                return true;
        m = n + 1;
        n = n + 2;
    } while (m < 5);
    return false;
}

bool TQMainWindowToolController::isScApAvailable()
{
    TQNetApi::SsidList list;
    QString wanted;
    bool scanned = false;
    if (isServer()) {
        wanted = TQConstants::easyNetworkSsidW();
        scanned = TQNetApi().getSsidList(global()->gatewayIp(), list);
    } else {
        wanted = TQConstants::easyNetworkSsidL();
        scanned = TQWlanApi::getSsidList(list);
    }
    // A failed scan counts as network not found; with the server software easyConnection() then
    // sets the network up itself.
    if (!scanned)
        return false;
    for (const auto &s : list)
        if (s && s->ssid == wanted)
            return true;
    return false;
}

bool TQMainWindowToolController::canConnectToZuvoMachine()
{
    QString gatewayIp, listenIp;
    // More than a test: each success renews the two stored addresses that later device calls use,
    // while a failure leaves the old ones in place.
    if (!TQNetApi().getGateway(gatewayIp, listenIp))
        return false;
    global()->setGatewayIp(gatewayIp);
    global()->setListenIp(listenIp);
    return true;
}

bool TQMainWindowToolController::waitCanConnectToZuvoMachine()
{
    // 30 tries with 29 pauses of 100 ms, about 3 seconds besides the queries. The callers here go
    // on whatever the result, so a device still out of reach shows up in a later call.
    for (int i = 0; i < 30; ++i) {
        if (i > 0)
            pause(100ms);
        if (canConnectToZuvoMachine())
            return true;
    }
    return false;
}

void TQMainWindowToolController::connectButtonRefresh()
{
    QString caption, series;
    const std::optional<TQConnectionMode> target = connectionMode();
    const bool animated = target && TQConnectButton::appearance(*target, ssid(), caption, series);
    int counter = 0;
    // Runs without animation too, for an offline or missing target, because the tool bar must be
    // refreshed when the change ends.
    while (global()->connecting()) {
        if (animated) {
            counter = TQConnectButton::nextCounter(counter);
            const QString image = TQConnectButton::imageName(series, counter);
            onFrontEnd([caption, image](TQFrontEnd *f) {
                const auto width = [f](const QString &t) { return f->connectButtonTextWidth(t); };
                f->changeConnectButtonCaption(TQConnectButton::fittedTitle(caption, width), caption);
                f->changeConnectButtonImage(image);
            });
        }
        // One frame a second; the end of the change is seen within 10 ms.
        const auto until = std::chrono::steady_clock::now() + 1s;
        // Plain sleeps, not pause(): nothing in this thread catches Finishing.
        while (global()->connecting() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
    }
    refreshToolBar();
}

QList<std::shared_ptr<TQSsidInfo>> TQMainWindowToolController::easyNetworkSsids()
{
    return {record(TQConstants::easyNetworkSsidW(), easyKey, 0), record(TQConstants::easyNetworkSsidL(), easyKey, 0),
            record(TQConstants::easyNetworkSsidI(), easyKey, 0)};
}

QList<std::shared_ptr<TQSsidInfo>> TQMainWindowToolController::ownNetworkSsids(const QString &name,
                                                                              const QString &password, int channel)
{
    // For the name Home this gives W_Home, L_Home and V.App_Home with one password. connectToAp()
    // builds the first two prefixes itself, so both places must agree.
    return {record(QStringLiteral("W_") + name, password, channel), record(QStringLiteral("L_") + name, password, channel),
            record(QStringLiteral("V.App_") + name, password, channel)};
}
