/*
 * Runs the program without windows: questions are answered without waiting for a user, messages go
 * to standard error and state is printed as lines. runHeadless() makes the object before the
 * lifecycle, calls attach() once setUp() has succeeded and detach() after run() returns. The
 * started signal drives the rest: the report prints first, then started() opens the panes and
 * either ends the run or starts the change of network. The target and each network's pass phrase
 * are given once, and m_lock guards the records of that.
 */
#include "app/headlessfrontend.h"

#include "app/report.h"

#include "core/connectionstate.h"
#include "core/log.h"
#include "core/memberinfo.h"
#include "core/translation.h"
#include "device/wifi/commonfunctions.h"
#include "members/membermanager.h"
#include "members/membernotifier.h"
#include "network/maintoolcontroller.h"
#include "runtime/app.h"
#include "runtime/lifecycle.h"
#include "device/ssidinfo.h"
#include "device/versioncheckdata.h"
#include "network/connectcutoffcontroller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>

namespace {
void print(const QString &line) { TQAppReport::print(line); }

// The number printed for the target of the last change of network; 0
// before the first change.
int modeNumber(std::optional<TQConnectionMode> mode)
{
    return mode ? tqValue(*mode) : 0;
}
} // namespace

// The name given to the report comes out as front=headless in its ready line.
TQAppHeadlessFrontEnd::TQAppHeadlessFrontEnd(const TQAppOptions &options)
    : m_options(options), m_report(std::make_unique<TQAppReport>(QStringLiteral("headless")))
{
}

TQAlertAnswer TQAppHeadlessFrontEnd::alert(const TQAlertRequest &request)
{
    // The core's texts in the user's language, from the windows' catalogue.
    const QString text = describe(TQTranslation::alert(request));
    TQLog::info(text);
    std::fprintf(stderr, "velmora: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    // Nobody can press a button here, so the core gets the default answer at once.
    return TQAlertAnswer::Default;
}

void TQAppHeadlessFrontEnd::startupProblem(const TQText &text)
{
    std::fprintf(stderr, "velmora: %s\n", text.shown().toUtf8().constData());
    std::fflush(stderr);
}

void TQAppHeadlessFrontEnd::setProgressMessage(const QString &asked)
{
    const QString text = TQTranslation::core(asked);
    TQLog::info(QStringLiteral("splash: %1").arg(text));
    if (m_options.verbose)
        return; // the log line is on standard error already
    std::fprintf(stderr, "velmora: %s\n", text.toUtf8().constData());
}

// Ok is returned with or without --no-client-notice; the option just decides whether 1 or 0 is
// written.
TQWindowAnswer TQAppHeadlessFrontEnd::clientSoftStartUp(int &notConfirmThisMessage)
{
    TQLog::info(QStringLiteral("window ClientSoftStartUpWindow: starting as the client software"));
    notConfirmThisMessage = m_options.confirmClientNotice ? 1 : 0;
    return TQWindowAnswer::Ok;
}

TQWindowAnswer TQAppHeadlessFrontEnd::accountSettingOnFirstStartUp(QString &userName)
{
    return m_options.answerAccount(userName) ? TQWindowAnswer::Ok : TQHeadlessFrontEnd::accountSettingOnFirstStartUp(userName);
}

// An answer that answerOwnNetwork() refuses ends up at the base class too, the same as none given.
TQWindowAnswer TQAppHeadlessFrontEnd::networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword)
{
    return m_options.answerOwnNetwork(mynetSsid, mynetPassword)
               ? TQWindowAnswer::Ok
               : TQHeadlessFrontEnd::networkSettingOnFirstStartUp(mynetSsid, mynetPassword);
}

TQWindowAnswer TQAppHeadlessFrontEnd::networkProperty(const TQSsidInfo &ssidInfo, QString &password)
{
    // One answer per network: a pass phrase the network refused is not
    // offered again, so a join cannot loop on it.
    QMutexLocker l(&m_lock);
    // With a pass phrase of 8 characters, the first question for a network gets Ok and the second
    // for the same SSID gets Cancel, while another SSID still gets its own first Ok.
    if (!m_options.networkPassword || m_options.networkPassword->size() < 8 || m_passwordGiven.contains(ssidInfo.ssid)) {
        TQLog::info(QStringLiteral("window NetworkPropertyWindow %1: no pass phrase to give (cancelled)").arg(ssidInfo.ssid));
        return TQWindowAnswer::Cancel;
    }
    m_passwordGiven.insert(ssidInfo.ssid);
    password = *m_options.networkPassword;
    TQLog::addSecret(password);
    TQLog::info(QStringLiteral("window NetworkPropertyWindow %1: pass phrase given").arg(ssidInfo.ssid));
    return TQWindowAnswer::Ok;
}

// The first call takes the target from --connect and sets m_targetGiven, so later calls are
// cancelled. Easy and offline set nothing but connectionMode.
TQWindowAnswer TQAppHeadlessFrontEnd::networkSettingTargetSelection(QString &networkName, QString &password,
                                                                    std::shared_ptr<TQSsidInfo> &ssidInfo, TQConnectionMode &connectionMode)
{
    QMutexLocker l(&m_lock);
    if (!m_options.connectMode || m_targetGiven)
        return TQWindowAnswer::Cancel;
    m_targetGiven = true;
    connectionMode = *m_options.connectMode;
    if (connectionMode == TQConnectionMode::OwnNetwork) {
        // An option that was not given leaves the caller's value in place.
        if (!m_options.connectSsid.isEmpty())
            networkName = m_options.connectSsid;
        if (m_options.networkPassword)
            password = *m_options.networkPassword;
    } else if (connectionMode == TQConnectionMode::OtherNetwork) {
        // The record is put together from the options, with WPA2 and AES fixed. The SSID gets a
        // prefix by this side's role while networkName goes without: --connect-ssid home gives
        // L_home on a client and W_home on a server.
        ssidInfo = std::make_shared<TQSsidInfo>();
        const bool server = TQGlobalData::sharedManager()->softType() == TQSoftType::Server;
        ssidInfo->ssid = (server ? QStringLiteral("W_") : QStringLiteral("L_")) + m_options.connectSsid;
        ssidInfo->auth = QStringLiteral("WPA2");
        ssidInfo->enc = QStringLiteral("AES");
        networkName = m_options.connectSsid;
    }
    TQLog::info(QStringLiteral("window NetworkSettingTargetSelectionWindow: target %1 %2").arg(tqValue(connectionMode)).arg(networkName));
    return TQWindowAnswer::Ok;
}

void TQAppHeadlessFrontEnd::cutOffWindowShown(TQConnectCutOffControllerWindowController *window)
{
    print(QStringLiteral("window ConnectCutOffWindow shown: %1").arg(window->windowTitle()));
}

void TQAppHeadlessFrontEnd::cutOffWindowClosed(TQConnectCutOffControllerWindowController *window)
{
    print(QStringLiteral("window ConnectCutOffWindow closed: %1").arg(window->windowTitle()));
}

TQWindowAnswer TQAppHeadlessFrontEnd::softwareUpdate(const TQVersionCheckData &record)
{
    print(QStringLiteral("update available: %1 %2 %3").arg(TQTranslation::core(record.softwareName), record.latestVersion, record.updateUrl));
    return TQWindowAnswer::Ok;
}

// Before attach() and after detach() m_lifecycle is null, and the request is just logged.
void TQAppHeadlessFrontEnd::terminateApplication()
{
    TQLog::info(QStringLiteral("application asked to terminate"));
    if (m_lifecycle)
        m_lifecycle->requestFinish();
}

void TQAppHeadlessFrontEnd::attach(TQLifecycle &lifecycle)
{
    m_lifecycle = &lifecycle;
    // The report's lines come first: the ready line before any line of
    // what the options ask next (slots run in the order connected).
    m_report->attach(lifecycle);
    // The lambda holds this while its context is the lifecycle, so the front end must outlive the
    // lifecycle. runHeadless() declares the front end first, which destroys it last.
    QObject::connect(&lifecycle, &TQLifecycle::started, &lifecycle, [this](bool ok) { started(ok); });
}

void TQAppHeadlessFrontEnd::detach()
{
    m_report->detach();
    // The watch goes before the panes, so that no member added later can put a new pane in the
    // emptied list.
    m_paneWatch.reset();
    m_panes.clear();
    m_lifecycle = nullptr;
}

// A member added again with the same address gets no second pane. The global data receives a raw
// pointer while m_panes owns the pane; holding it by unique_ptr keeps its address the same when
// the vector grows.
void TQAppHeadlessFrontEnd::openPane(const QString &memberIp)
{
    if (memberIp.isEmpty())
        return;
    for (const auto &pane : m_panes)
        if (pane->memberIp() == memberIp)
            return;
    m_panes.push_back(std::make_unique<TQHeadlessPane>(memberIp));
    TQGlobalData::sharedManager()->addExplorerPane(m_panes.back().get());
}

void TQAppHeadlessFrontEnd::started(bool ok)
{
    if (!ok)
        return;
    // The remote panes a user would have open: one per member found, and
    // one for each member that comes later.
    for (const auto &m : TQMemberManager::findAll())
        openPane(m->memberIp());
    m_paneWatch = std::make_unique<QObject>();
    QObject::connect(TQMemberManager::notifier(), &TQMemberRegistryNotifier::memberAdded, m_paneWatch.get(),
                     [this](const TQMemberSnapshot &m) { openPane(m->memberIp()); });
    // --exit-after-start wins over --connect: with both given, no change of network is begun.
    if (m_options.exitAfterStart)
        m_lifecycle->requestFinish();
    else if (m_options.connectMode)
        changeNetwork();
}

// The change of network asked for with --connect, and a line when it ends.
void TQAppHeadlessFrontEnd::changeNetwork()
{
    TQConnectionState *state = TQConnectionState::instance();
    TQLifecycle *lifecycle = m_lifecycle;
    const auto report = [lifecycle] {
        TQMainWindowToolController *tool = lifecycle->core().toolController();
        // The wait comes before the reads, so that the line describes the network after the
        // change.
        tool->waitForConnectProc();
        TQGlobalData *g = TQGlobalData::sharedManager();
        print(QStringLiteral("connected mode=%1 connection=%2 gateway=%3 apLan=%4 deviceMode=%5")
                  .arg(QString::number(modeNumber(tool->connectionMode())),
                       QString::number(tqValue(TQCommonFunctions::getConnectionMode())), g->gatewayIp(),
                       g->apLanIp(), QString::number(g->softMode())));
    };
    // The handler disconnects itself, but its connection exists only once connect() has returned.
    // The shared pointer lets the lambda hold a handle that is filled in afterwards.
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(state, &TQConnectionState::connectingChanged, lifecycle, [watch, report](bool connecting) {
        if (connecting)
            return;
        QObject::disconnect(*watch);
        report();
    });
    // Taken before the call, so a change that begins and ends inside networkSetting() still
    // counts. If it is 3 before and 4 after, the handler prints the line; if it is still 3, no
    // change began, so the handler is dropped and the line printed right here.
    const quint64 before = state->changesBegun();
    // The headless dialog answers at once: the change has begun (and may
    // already have ended: its end is delivered to this thread later) when
    // this returns.
    lifecycle->core().toolController()->networkSetting();
    if (state->changesBegun() == before) {
        QObject::disconnect(*watch);
        report();
    }
}

// Defined here because the header just declares TQAppReport, and unique_ptr needs the complete
// type to delete it.
TQAppHeadlessFrontEnd::~TQAppHeadlessFrontEnd() = default;

// Prints on the step from enabled to disabled. Repeated calls with true give one line; after a
// call with false, the next true prints again.
void TQHeadlessPane::setDisabled(bool disabled)
{
    if (disabled && !m_disabled)
        TQAppReport::print(QStringLiteral("pane disabled ip=%1").arg(m_memberIp));
    m_disabled = disabled;
}
