// find --all: one search across every member named, all at once, each hit
// printed as soon as its member's answer brings it.
#include "tools/cli/clicommands.h"

#include "core/memberinfo.h"
#include "members/membermanager.h"
#include "members/membersearch.h"
#include "protocol/errors.h"
#include "tools/cli/cli.h"
#include "tools/cli/climember.h"
#include "tools/cli/clilocation.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using TQCli::err;
using TQCli::out;

// Set by the signal handler and read by findAll, which clears it before installing the handler so
// that an earlier interrupt cannot cancel a new search.
std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

// The trailing "/" tells a folder from a file in the plain listing. hitJson leaves the path bare
// and says the same in its type field.
QString hitPath(const TQSearchHit &hit)
{
    return hit.item->fullPath() + (hit.item->isDir() ? QStringLiteral("/") : QString());
}

// These words are the "state" of the JSON summary, so scripts may compare them. The switch has no
// default, which lets a compiler warn when End gains a value; Pending breaks out to the last
// return.
QString stateName(TQMemberSearch::End end)
{
    switch (end) {
    case TQMemberSearch::End::Done:
        return QStringLiteral("done");
    case TQMemberSearch::End::Failed:
        return QStringLiteral("failed");
    case TQMemberSearch::End::Silent:
        return QStringLiteral("silent");
    case TQMemberSearch::End::TimedOut:
        return QStringLiteral("timeout");
    case TQMemberSearch::End::Cancelled:
        return QStringLiteral("cancelled");
    case TQMemberSearch::End::Pending:
        break;
    }
    return QStringLiteral("pending");
}

// Why a member's search did not run to its end, in plain words.
QString whyNot(const TQSearchTarget &t, TQMemberSearch::End end, int code, int limitMs)
{
    switch (end) {
    case TQMemberSearch::End::TimedOut:
        return QCoreApplication::translate("velmora-cli", "%1 は %2 秒以内に終わりませんでした").arg(t.ip).arg(limitMs / 1000.0);
    // A member that went quiet is tried once more on its port. If that finds a reason, the reason
    // is shown; if the port takes the connection, the text says that it connected but did not
    // answer. The new attempt can wait up to three seconds.
    case TQMemberSearch::End::Silent: {
        const QString problem = TQCliMember::connectionProblem(t.ip);
        return problem.isEmpty() ? QCoreApplication::translate("velmora-cli", "%1 は接続を受けましたが応答しませんでした").arg(t.ip) : problem;
    }
    case TQMemberSearch::End::Failed:
        return QStringLiteral("%1: %2").arg(t.ip, TQCliMember::message(code));
    case TQMemberSearch::End::Cancelled:
        return QCoreApplication::translate("velmora-cli", "%1：キャンセルしました").arg(t.ip);
    default:
        return {};
    }
}

// The fields of find's own objects (member, path, type) and the rest.
QJsonObject hitJson(const TQSearchHit &hit, const TQSearchTarget &t)
{
    // The size becomes a double because JSON numbers are doubles in Qt; byte counts stay exact up
    // to 2^53.
    QJsonObject o{{QStringLiteral("member"), t.ip},
                  {QStringLiteral("path"), hit.item->fullPath()},
                  {QStringLiteral("name"), hit.item->relativePath()},
                  {QStringLiteral("folder"), hit.folder},
                  {QStringLiteral("type"), hit.item->isDir() ? QStringLiteral("folder") : QStringLiteral("file")},
                  {QStringLiteral("size"), double(hit.item->fileSizeInt())}};
    // An item without a date gets an explicit null, so the key is present in every hit. Dates are
    // given in UTC.
    o.insert(QStringLiteral("modified"), hit.item->modifiedDateDate()
                                             ? QJsonValue(hit.item->modifiedDateDate()->toUTC().toString(Qt::ISODate))
                                             : QJsonValue());
    return o;
}

} // namespace

// Checks the arguments, gathers and resolves the members, runs the search while its handlers
// print, then sums up each member. Wrong usage returns Usage, an interrupt returns Interrupted,
// and a member that did not answer makes the result Failed even when others had hits.
int TQCliCommands::findAll(const TQCliArgs &args)
{
    if (args.positional.size() != 1) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli find: --all には TEXT をひとつ指定します（velmora-cli find --help を見てください）"));
        return TQCli::Usage;
    }
    const QString text = args.positional.first();
    bool limitOk = true;
    // Fractions are accepted: "0.5" becomes a limit of 500 ms below. The ceiling of 3600 seconds
    // keeps the milliseconds, 3,600,000 at most, well inside an int.
    const double seconds = args.value(QStringLiteral("--timeout"), QStringLiteral("60")).toDouble(&limitOk);
    if (!limitOk || seconds <= 0 || seconds > 3600) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli find: --timeout %1 は秒数（3600 まで）ではありません")
                .arg(args.value(QStringLiteral("--timeout"))));
        return TQCli::Usage;
    }
    QStringList addresses = args.values.value(QStringLiteral("--member"));
    const QString device = args.value(QStringLiteral("--device"));
    if (!device.isEmpty()) {
        const auto found = membersOfDevice(device);
        if (!found) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli find: %1 は ADDRESS か ADDRESS:PORT の形ではありません").arg(device));
            return TQCli::Usage;
        }
        // Members named with --member keep their place at the front, and an address already
        // written there is not added a second time from the device's list.
        for (const QString &a : *found)
            if (!addresses.contains(a))
                addresses << a;
        // With --device given, an empty list means that the device had nobody to name, which is a
        // failure and not wrong usage. The check after this block is therefore reached with an
        // empty list only when no device was given.
        if (addresses.isEmpty()) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli find: %1 の機器は応答するメンバーを知りません").arg(device));
            return TQCli::Failed;
        }
    }
    if (addresses.isEmpty()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli find: メンバーを --member ADDRESS で、またはメンバーを知っている機器を --device ADDRESS[:PORT] で指定してください"));
        return TQCli::Usage;
    }
    QList<TQSearchTarget> targets;
    for (const QString &given : std::as_const(addresses)) {
        QString error;
        // Every name is resolved before the search starts, so one that cannot be found ends the
        // command before any hit is printed.
        const QString address = TQCliLocation::resolveMember(given, &error);
        if (address.isEmpty()) {
            err(QStringLiteral("velmora-cli find: %1").arg(error));
            return TQCli::Failed;
        }
        // The name is only for the summary. A member not among the known ones keeps an empty name,
        // which the JSON shows as null.
        const auto known = TQMemberManager::findAll();
        QString name;
        for (const auto &m : known)
            if (m->memberIp() == address)
                name = m->memberName();
        targets << TQSearchTarget{{}, name, 7, address, TQCliMember::port(), QStringLiteral("/")};
    }

    const bool json = args.has(QStringLiteral("--json"));
    TQMemberSearchOptions options;
    options.memberLimitMs = int(seconds * 1000);
    TQMemberSearch search(text, targets, options);
    // Guards both the output and whys, since the two handlers below run on the search's threads
    // and may do so at the same time.
    std::mutex printing;
    QMap<int, QString> whys;
    // Context object for both connections. Being declared after the mutex and whys, it is
    // destroyed before them, which cuts the connections while what the handlers use still exists.
    // Both need Qt::DirectConnection: this thread runs no event loop while it waits, so queued
    // calls would print nothing.
    QObject receiver;
    // Printed on the search's threads as they come, one whole line at a time.
    QObject::connect(&search, &TQMemberSearch::hitsArrived, &receiver, [&](const TQSearchHitList &batch) {
        std::lock_guard locker(printing);
        for (const TQSearchHit &hit : batch) {
            const TQSearchTarget &t = targets.at(hit.target);
            if (json)
                TQCli::json(hitJson(hit, t));
            else
                out(QStringLiteral("%1:%2").arg(t.ip, TQCli::shown(hitPath(hit))));
        }
    }, Qt::DirectConnection);
    QObject::connect(&search, &TQMemberSearch::memberEnded, &receiver, [&](int i, TQMemberSearch::End end, int code) {
        if (end == TQMemberSearch::End::Done)
            return;
        // Worked out before taking the lock, because whyNot may spend seconds on a connection
        // attempt and would hold up the hits of the other members.
        const QString why = whyNot(targets.at(i), end, code, search.memberLimitMs());
        std::lock_guard locker(printing);
        whys.insert(i, why);
        err(QStringLiteral("velmora-cli find: %1").arg(why));
    }, Qt::DirectConnection);

    interrupted = false;
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    // The handler serves one signal and then the default action returns, so a second Ctrl-C ends
    // the process at once if cancelling takes too long.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    // Started after the connections and the signal handler are in place, so that neither an early
    // hit nor an early interrupt is missed.
    search.start();
    // Woken by the last member's end, and looking at the interrupt between.
    while (!search.waitFor(std::chrono::milliseconds(20)))
        if (interrupted)
            search.cancel();
    // The summary reads whys without the lock, so it must not begin before the search has ended.
    search.wait();

    int silent = 0;
    // The summary follows the order of targets, not the order in which members finished. The index
    // i is the one memberEnded used as key in whys.
    for (int i = 0; i < targets.size(); ++i) {
        const TQMemberSearch::End end = search.end(i);
        if (!TQMemberSearch::answered(end))
            ++silent;
        QJsonObject m{{QStringLiteral("member"), targets[i].ip},
                      {QStringLiteral("name"), targets[i].name.isEmpty() ? QJsonValue() : QJsonValue(targets[i].name)},
                      {QStringLiteral("state"), stateName(end)},
                      {QStringLiteral("found"), search.found(i)}};
        if (!TQMemberSearch::answered(end))
            m.insert(QStringLiteral("error"), whys.value(i));
        if (json)
            TQCli::json(m);
    }
    // An interrupt outranks silent members: the cancelled ones are not reported as a failure of
    // the network.
    if (interrupted)
        return TQCli::Interrupted;
    // The sentence names the total first, but arg fills the lowest number first: with one silent
    // member out of three, %1 becomes 1 and %2 becomes 3.
    if (silent > 0) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli find: %2 メンバーのうち %1 メンバーが応答しませんでした。そのファイルは一覧にありません")
                .arg(silent)
                .arg(targets.size()));
        return TQCli::Failed;
    }
    return TQCli::Ok;
}
