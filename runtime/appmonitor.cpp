/*
 * Runs three recurring checks, on attached devices, remote panes and the link to the access point,
 * and leads the user through recovering a lost link. Each call does one round and gives up early
 * while paused() holds. m_beforeMemberIndex, m_serviceLost and the locked m_beforeClientInfo carry
 * state between rounds. A successful access point round stores a time slot in the last of these,
 * and waitRecoverNetwork compares it with the clock to decide when this device takes over the
 * network. After a change of mode or link, setGlobalDataAndServer reloads the addresses, routes
 * and SSIDs.
 */
#include "runtime/appmonitor.h"

#include "core/alert.h"
#include "runtime/app.h"
#include "core/config.h"
#include "core/connectmonitor2.h"
#include "core/constants.h"
#include "core/exception.h"
#include "core/frontendcall.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/serverproxy.h"
#include "core/wait.h"
#include "device/netapi.h"
#include "device/ssidinfo.h"
#include "device/wifi/commonfunctions.h"
#include "core/memberinfo.h"
#include "members/membermanager.h"
#include "network/connectcutoffcontroller.h"
#include "network/maintoolcontroller.h"
#include "network/routes.h"
#include "protocol/commands/getzuvomodechangetime.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {
const QString errorTitle = QT_TRANSLATE_NOOP("core", "エラー");
const QString easyFailure = QT_TRANSLATE_NOOP("core", "かんたん接続の設定ができません。");
const QString easyKey = QStringLiteral("30716829");

TQGlobalData *global()
{
    return TQGlobalData::sharedManager();
}

// A pause of a recovery step; false when the application is finishing.
bool pause(std::chrono::milliseconds time)
{
    return TQWait::sleep(time);
}

void refreshToolBar()
{
    onFrontEnd([](TQFrontEnd *f) { f->refreshToolBar(); });
}

TQSsidInfo easyRecord(const QString &ssid)
{
    TQSsidInfo info;
    info.ssid = ssid;
    info.auth = QStringLiteral("WPA2");
    info.enc = QStringLiteral("AES");
    info.channel = 0;
    info.password = easyKey;
    return info;
}

bool sawEasyNetwork(const QString &gatewayIp)
{
    TQNetApi::SsidList list;
    if (!TQNetApi().getSsidList(gatewayIp, list))
        return false;
    for (const auto &s : list)
        if (s && s->ssid == TQConstants::easyNetworkSsidL())
            return true;
    return false;
}
} // namespace

TQAppMonitor::TQAppMonitor(TQApp *appCore) : m_appCore(appCore)
{
}

TQClientInfo TQAppMonitor::beforeClientInfo() const
{
    QMutexLocker l(&m_lock);
    return m_beforeClientInfo;
}

void TQAppMonitor::setBeforeClientInfo(const TQClientInfo &info)
{
    QMutexLocker l(&m_lock);
    m_beforeClientInfo = info;
}

bool TQAppMonitor::paused() const
{
    TQGlobalData *g = global();
    return g->connecting() || g->terminating() || g->formatting() || TQWait::finished();
}

// Server needs exactly one device and Client none: Server with 0 or 2, or Client with 1, gets a
// text, while Server with 1 and Client with 0 fall through to the empty string.
QString TQAppMonitor::deviceMessage(TQSoftType softType, int deviceCount)
{
    if (softType == TQSoftType::Server && deviceCount == 0)
        return QT_TRANSLATE_NOOP("core", "「ヴェルモラ」本体との接続が確認できません。\n「サーバーソフト」を終了します。");
    if (softType == TQSoftType::Server && deviceCount >= 2)
        return QT_TRANSLATE_NOOP("core", "複数の「ヴェルモラ」が接続されました。\n「サーバーソフト」は複数のヴェルモラを同時に管理することはできません。\n"
                              "「サーバーソフト」を終了します。");
    if (softType == TQSoftType::Client && deviceCount >= 1)
        return QT_TRANSLATE_NOOP("core", "「ヴェルモラ」の接続を確認しました。「クライアントソフト」を終了します。\n"
                              "「クライアントソフト」終了後、「ヴェルモラ」本体をさしたまま再起動すると、\n"
                              "「サーバソフト」として起動することができます。");
    return QString();
}

// Goes round the panes in turn. With 3 panes, before = -1 gives 0, and before = 2 gives 3, which
// is past the end and wraps to 0; the same test catches an index left from a time with more panes.
int TQAppMonitor::nextMemberIndex(int before, int paneCount)
{
    if (paneCount <= 0)
        return -1;
    const int next = before + 1;
    return next < 0 || next >= paneCount ? 0 : next;
}

void TQAppMonitor::deviceMonitor()
{
    if (paused())
        return;
    int count = 0;
    try {
        count = int(TQServerProxy::sharedManager()->listDevices().size());
    } catch (const TQException &e) {
        // The service is gone: the role cannot be judged without it, so
        // nothing is decided; the user hears of it once, not every check.
        TQLog::error(QStringLiteral("device monitor: %1").arg(e.description()));
        // exchange answers the previous value, so the alert appears on the first failed round
        // only, until a good round clears the flag.
        if (!m_serviceLost.exchange(true))
            TQAlert::error(errorTitle, e.reasonText(), QStringLiteral("OK"));
        return;
    }
    if (m_serviceLost.exchange(false))
        TQLog::info(QStringLiteral("device monitor: the data-sharing service answers again"));
    const QString message = deviceMessage(global()->softType(), count);
    if (message.isEmpty())
        return;
    TQLog::info(QStringLiteral("device monitor: %1 device(s) attached; the application ends").arg(count));
    TQAlert::information(QT_TRANSLATE_NOOP("core", "ヴェルモラ"), message, QStringLiteral("OK"));
    m_appCore->finish();
    onFrontEnd([](TQFrontEnd *f) { f->terminateApplication(); });
}

void TQAppMonitor::memberMonitor()
{
    // This has to stand before the paused() test, which returns while connecting: after a change
    // of network the round starts again at the first pane.
    if (global()->connecting())
        m_beforeMemberIndex = -1;
    if (paused())
        return;
    // The panes live on the main thread and may close at any time, the
    // check of a member taking up to its time limit: what is checked is read
    // there, and the pane is found again there by its id to be marked.
    struct PaneState
    {
        quint64 id = 0;
        bool remote = false;
        bool disabled = false;
        QString memberIp;
    };
    QList<PaneState> panes;
    // The lambda fills panes by reference and the next lines read it, so this call must be the one
    // that waits for the main thread, not post.
    TQMainThread::run([&panes] {
        for (const TQExplorerPane *pane : global()->explorerViewArray())
            panes << PaneState{pane->paneId(), pane->isRemote(), pane->isDisabled(), pane->memberIp()};
    });
    if (panes.isEmpty())
        return;
    const int index = nextMemberIndex(m_beforeMemberIndex, int(panes.size()));
    const PaneState pane = panes[index];
    // Local panes, panes without an address and panes already disabled use up their turn without a
    // query, so a dead member is not asked again.
    if (pane.remote && !pane.memberIp.isEmpty() && !pane.disabled) {
        if (!TQMemberManager::getZuvoMember(pane.memberIp)) {
            TQLog::error(QStringLiteral("member monitor: %1 does not answer").arg(pane.memberIp));
            // Told once per member, whoever notices first (the pane's refresh may too).
            TQMemberManager::tellNotAnswering(pane.memberIp);
            // Only the id travels: the pane may be closed before this runs, and then there is
            // nothing to mark.
            TQMainThread::post([id = pane.id] {
                if (TQExplorerPane *open = global()->explorerPane(id)) {
                    open->setDisabled(true);
                    open->setColorIndex(7);
                }
            });
        }
    }
    m_beforeMemberIndex = index;
}

// Watches the link only while the device itself is in client mode with a known access point
// address. A failed mode query ends the round and leaves the recorded soft mode as it was.
void TQAppMonitor::accessPointMonitor()
{
    if (global()->connecting())
        m_beforeMemberIndex = -1;
    if (paused())
        return;
    TQGlobalData *g = global();
    const QString gatewayIp = g->gatewayIp();
    const QString listenIp = g->listenIp();
    if (g->softType() != TQSoftType::Server || TQCommonFunctions::getConnectionMode() != TQConnectionMode::EasyConnection)
        return;
    int mode = TQDeviceMode::AccessPoint;
    if (!TQNetApi().getVelmoraMode(gatewayIp, mode))
        return;
    g->setSoftMode(mode);
    if (mode != TQDeviceMode::Client || g->apLanIp().isEmpty())
        return;
    TQClientInfo info;
    info.clientTime = TQConnectMonitor2::currentSeconds();
    info.ip = listenIp;
    // A successful exchange is what shows that the link holds. The record kept is the one the
    // command has worked on, and its clientTime is the moment waitRecoverNetwork waits for.
    if (writeDataToAP(info)) {
        TQLog::info(QStringLiteral("mode-change slot: client time %1, access point time %2").arg(info.clientTime).arg(info.apTime));
        setBeforeClientInfo(info);
        return;
    }
    TQLog::error(QStringLiteral("access point monitor: the link to the access point is lost"));
    // Asks again only when the user cancelled out of the chosen action. An action that ended
    // otherwise, even without success, leaves the loop to a later round of the monitor.
    for (;;) {
        TQAlertRequest ask;
        ask.style = TQAlertRequest::Critical;
        ask.title = QT_TRANSLATE_NOOP("core", "ネットワーク切断");
        ask.message = QT_TRANSLATE_NOOP("core", "ネットワークが切断されました。");
        ask.defaultButton = QT_TRANSLATE_NOOP("core", "そのまま待機");
        ask.alternateButton = QT_TRANSLATE_NOOP("core", "ネットワーク再構築");
        ask.alternateRole = TQAlertRequest::Accept;
        ask.otherButton = QT_TRANSLATE_NOOP("core", "キャンセル"); // Escape and closing press it
        const TQAlertAnswer choice = TQAlert::ask(ask);
        bool cancelled = false;
        if (choice == TQAlertAnswer::Default)
            waitRecoverNetwork(cancelled);
        else if (choice == TQAlertAnswer::Alternate)
            rebuildNetwork(cancelled);
        else
            disconnectNetwork(cancelled);
        refreshToolBar();
        if (!cancelled || TQWait::finished())
            return;
    }
}

// Addresses host 100 in the access point's network by keeping the first three parts of its LAN
// address. An address that does not split into four parts, the empty one included, fails before
// anything is sent.
bool TQAppMonitor::writeDataToAP(TQClientInfo &info)
{
    const QStringList parts = global()->apLanIp().split(u'.');
    if (parts.size() != 4)
        return false;
    const QString server = QStringLiteral("%1.%2.%3.100").arg(parts[0], parts[1], parts[2]);
    TQGetZuvoModeChangeTimeCommand command;
    command.begin(server, quint32(TQConfig::sharingPort()), &info);
    return command.lastError() == 0;
}

// Each pass tries to rejoin the access point, then looks whether the stored slot has come, and
// otherwise waits up to 10 seconds for a cancel. It ends by rejoining, by making this device the
// access point, by cancelling or by shutdown; only a cancel sets cancelled.
void TQAppMonitor::waitRecoverNetwork(bool &cancelled)
{
    cancelled = false;
    TQConnectCutOffControllerWindowController window;
    window.setWindowTitle(QT_TRANSLATE_NOOP("core", "ネットワーク待機中"));
    window.setMessage(QT_TRANSLATE_NOOP("core", "待機中です"));
    window.showWindow();
    for (;;) {
        if (!pause(50ms))
            break;
        const qint64 now = TQConnectMonitor2::currentSeconds();
        const bool rejoined = clientConnectToAP(window);
        const TQClientInfo slot = beforeClientInfo();
        // A clientTime of 0 stands for no slot stored; without that test it would count as long
        // past.
        if (slot.clientTime != 0 && now >= slot.clientTime) {
            if (rejoined)
                break;
            if (!changeModeToAP(window))
                continue;
            TQLog::info(QStringLiteral("mode-change slot reached: this device now runs the easy-connection network"));
            setGlobalDataAndServer();
            // The used slot is dropped, or it would count as reached on the first pass of a later
            // wait.
            setBeforeClientInfo(TQClientInfo{});
            window.close();
            return;
        }
        if (rejoined)
            break;
        // clientConnectToAP may have switched cancelling off, so it is allowed again before the
        // one stretch in which the flag is watched.
        window.setCancellEnabled(true);
        if (!TQWait::sleepUnless(10000ms, window.cancelledFlag()) && window.cancelled()) {
            window.close();
            cancelled = true;
            return;
        }
        if (TQWait::finished()) {
            window.close();
            return;
        }
    }
    // A regained link and an interrupted pause both leave the loop by break; only the first calls
    // for fresh network data.
    if (!TQWait::finished())
        setGlobalDataAndServer();
    window.close();
}

// Makes this device the access point first, then scans: if another easy-connection network is on
// the air it goes back to client mode to join that one, otherwise it stays the access point.
// Failure and shutdown return with cancelled false, so the question is not put again.
void TQAppMonitor::rebuildNetwork(bool &cancelled)
{
    cancelled = false;
    const QString gatewayIp = global()->gatewayIp();
    TQConnectCutOffControllerWindowController window;
    window.setWindowTitle(QT_TRANSLATE_NOOP("core", "ネットワーク再構築中"));
    window.setMessage(QT_TRANSLATE_NOOP("core", "ネットワークを再構築しています。\nそのまま、しばらくお待ちください"));
    window.showWindow();
    if (!pause(3000ms) || !changeModeToAP(window)) {
        window.close();
        return;
    }
    setGlobalDataAndServer();
    // Cancelling here or after the scan leaves the device in access-point mode; only the remaining
    // steps are dropped.
    if (window.cancelled()) {
        window.close();
        cancelled = true;
        return;
    }
    const bool other = sawEasyNetwork(gatewayIp);
    if (window.cancelled()) {
        window.close();
        cancelled = true;
        return;
    }
    if (other) {
        if (changeModeToClient(window))
            setGlobalDataAndServer();
    } else {
        setGlobalDataAndServer();
        setBeforeClientInfo(TQClientInfo{});
    }
    window.close();
}

void TQAppMonitor::disconnectNetwork(bool &cancelled)
{
    cancelled = false;
    if (auto *tool = m_appCore ? m_appCore->toolController() : nullptr)
        tool->beginConnectProc(QString(), QString(), nullptr, TQConnectionMode::Offline);
}

// Stays silent while the network is out of sight, as waitRecoverNetwork calls it on every pass;
// the alert is kept for a network that was seen but not joined.
bool TQAppMonitor::clientConnectToAP(TQConnectCutOffControllerWindowController &window)
{
    if (!sawEasyNetwork(global()->gatewayIp()))
        return false;
    window.setCancellEnabled(false);
    window.setMessage(QT_TRANSLATE_NOOP("core", "接続中です"));
    auto *tool = m_appCore ? m_appCore->toolController() : nullptr;
    if (tool && tool->connectToApBySsidInfo(easyRecord(TQConstants::easyNetworkSsidW()))) {
        pause(20000ms);
        return true;
    }
    TQAlert::error(errorTitle, QT_TRANSLATE_NOOP("core", "接続できませんでした。"), QStringLiteral("OK"));
    return false;
}

// Works in two steps, each followed by a fixed pause: the mode is set, then the easy-connection
// SSIDs are given to the device.
bool TQAppMonitor::changeModeToAP(TQConnectCutOffControllerWindowController &window)
{
    window.setCancellEnabled(false);
    pause(50ms);
    window.setMessage(QT_TRANSLATE_NOOP("core", "APモードに切替中です"));
    TQNetApi api;
    if (!api.setVelmoraMode(global()->gatewayIp(), TQDeviceMode::AccessPoint)) {
        TQAlert::error(errorTitle, QT_TRANSLATE_NOOP("core", "かんたん接続の設定ができません"), QStringLiteral("OK"));
        return false;
    }
    global()->setSoftMode(TQDeviceMode::AccessPoint);
    pause(25000ms);
    const QList<std::shared_ptr<TQSsidInfo>> ssids = TQMainWindowToolController::easyNetworkSsids();
    if (!api.setVelmoraApSsids(global()->gatewayIp(), ssids)) {
        TQAlert::error(errorTitle, easyFailure, QStringLiteral("OK"));
        return false;
    }
    pause(20000ms);
    return true;
}

// A device already in client mode is left alone and no join is attempted. Otherwise true needs
// both the change of mode and the join to succeed.
bool TQAppMonitor::changeModeToClient(TQConnectCutOffControllerWindowController &window)
{
    window.setCancellEnabled(false);
    pause(50ms);
    window.setMessage(QT_TRANSLATE_NOOP("core", "Clientモードに切替中です"));
    TQNetApi api;
    int mode = TQDeviceMode::AccessPoint;
    // A failed query counts as access-point mode: the change is then tried.
    if (api.getVelmoraMode(global()->gatewayIp(), mode))
        global()->setSoftMode(mode);
    if (mode == TQDeviceMode::Client)
        return true;
    if (!api.setVelmoraMode(global()->gatewayIp(), TQDeviceMode::Client)) {
        TQAlert::error(errorTitle, easyFailure, QStringLiteral("OK"));
        return false;
    }
    global()->setSoftMode(TQDeviceMode::Client);
    pause(25000ms);
    auto *tool = m_appCore ? m_appCore->toolController() : nullptr;
    if (tool && tool->connectToApBySsidInfo(easyRecord(TQConstants::easyNetworkSsidW()))) {
        pause(20000ms);
        return true;
    }
    TQAlert::error(errorTitle, QT_TRANSLATE_NOOP("core", "接続できませんでした。"), QStringLiteral("OK"));
    return false;
}

// Reloads the network picture after a change. It answers true on every path, a failed query
// included, so the result does not tell whether the data is complete.
bool TQAppMonitor::setGlobalDataAndServer()
{
    TQGlobalData *g = global();
    const QString apLanIpBefore = g->apLanIp();
    TQNetApi api;
    QString gatewayIp, listenIp;
    api.getGateway(gatewayIp, listenIp);
    pause(50ms);
    api.getGateway(gatewayIp, listenIp);
    g->setGatewayIp(gatewayIp);
    g->setListenIp(listenIp);
    // Without a gateway there is no device to ask; mode, routes and SSIDs keep their former
    // values.
    if (gatewayIp.isEmpty())
        return true;
    int mode = TQDeviceMode::AccessPoint;
    // A failed query counts as access-point mode.
    if (api.getVelmoraMode(gatewayIp, mode))
        g->setSoftMode(mode);
    QString lanIp = apLanIpBefore;
    if (mode == TQDeviceMode::Client) {
        QString wanIp;
        api.getVelmoraApIps(gatewayIp, lanIp, wanIp);
        TQNetworkRoutes::reset(gatewayIp, listenIp, lanIp);
        QStringList dhcp;
        if (api.getDhcpTable(lanIp, dhcp))
            TQNetworkRoutes::addThroughGateway(dhcp, gatewayIp);
    } else {
        // This device is the access point: its SSIDs are read from itself,
        // not from the access point it was linked to before.
        g->setApLanIp(gatewayIp);
        lanIp = gatewayIp;
    }
    TQNetApi::SsidList list;
    // A failed query stores an empty list, so SSIDs of the previous network do not linger.
    if (!api.getVelmoraApSsids(lanIp, list))
        list.clear();
    g->setSsidVector(list);
    return true;
}
