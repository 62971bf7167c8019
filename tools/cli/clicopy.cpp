#include "tools/cli/clicommands.h"

#include "members/copyjob.h"
#include "boxes/fileoperationmanager.h"
#include "tools/cli/cli.h"
#include "tools/cli/climember.h"
#include "tools/cli/clichat.h"
#include "tools/cli/clilocation.h"
#include "tools/cli/cliview.h"
#include "core/chatmsg.h"
#include "core/memberinfo.h"
#include "members/multicastsender.h"

#include <QDateTime>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace {

using TQCli::err;
using TQCli::out;

void onInterrupt(int) { TQCliCopyView::requestCancel(); }

// The first Ctrl-C cancels the copy at its next check; a second one ends
// the program at once.
void catchInterrupt()
{
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

bool clashPolicy(const QString &command, const TQCliArgs &args, TQCliClashPolicy &policy)
{
    const bool replace = args.has(QStringLiteral("--replace"));
    const bool keepBoth = args.has(QStringLiteral("--keep-both"));
    if (replace && keepBoth) {
        err(QStringLiteral("velmora-cli %1: --replace and --keep-both exclude each other").arg(command));
        return false;
    }
    if (replace)
        policy = {TQCopyClashAnswer::Yes, TQCopyClashAnswer::Yes};
    if (keepBoth)
        policy = {TQCopyClashAnswer::No, TQCopyClashAnswer::No};
    if (args.has(QStringLiteral("--merge")))
        policy.folder = TQCopyClashAnswer::Yes;
    return true;
}

struct Request
{
    QString command;
    QList<TQCliLocation> sources;
    TQCliLocation target;
    TQCliClashPolicy policy;
    bool move = false;
    bool terminal = false;
    bool interactive = false;
};

int runJob(const Request &request, const TQFileSystemItemList &items, const QString &fromIP)
{
    const TQFileSystemItemList left =
        TQCopyJob::filterItems(items, fromIP, request.target.path, request.target.member, request.move);
    if (left.isEmpty())
        return TQCli::Ok; // a move onto itself: nothing to do
    TQCliCopyView view(request.target.path, request.policy, request.interactive, request.terminal);
    TQCopyJob job(left, fromIP, request.target.path, request.target.member, request.move, &view);
    view.setJob(&job);
    job.start();
    return job.wait() == TQCopyJob::Done ? int(TQCli::Ok) : int(TQCli::Failed);
}

int copy(const Request &request)
{
    int code = 0;
    const auto target = TQCliMember::item(request.target, code);
    if (!target || !target->isDir()) {
        err(QStringLiteral("velmora-cli %1: %2: %3")
                .arg(request.command, request.target.text(),
                     target ? QStringLiteral("not a folder") : TQCliMember::message(code ? code : 3)));
        return TQCli::Failed;
    }
    // Every source is looked up before anything is copied.
    QList<std::pair<QString, TQFileSystemItemList>> groups;
    for (const TQCliLocation &source : request.sources) {
        const auto item = TQCliMember::item(source, code);
        if (!item) {
            err(QStringLiteral("velmora-cli %1: %2: %3").arg(request.command, source.text(), TQCliMember::message(code)));
            return TQCli::Failed;
        }
        if (groups.isEmpty() || groups.last().first != source.member)
            groups.append({source.member, {}});
        groups.last().second << item;
    }
    catchInterrupt();
    for (const auto &[fromIP, items] : groups)
        if (runJob(request, items, fromIP) != TQCli::Ok)
            return TQCli::Failed;
    return TQCli::Ok;
}

bool prepare(const QString &command, const TQCliArgs &args, Request &request)
{
    request.command = command;
    if (args.positional.size() < 2) {
        err(QStringLiteral("velmora-cli %1: needs at least one source and a target folder (see --help)").arg(command));
        return false;
    }
    if (!clashPolicy(command, args, request.policy))
        return false;
    for (qsizetype i = 0; i + 1 < args.positional.size(); ++i)
        request.sources << TQCliLocation::parse(args.positional[i]);
    request.target = TQCliLocation::parse(args.positional.last());
    request.move = args.has(QStringLiteral("--move"));
    request.terminal = (::isatty(STDERR_FILENO) || args.has(QStringLiteral("--progress")))
                       && !args.has(QStringLiteral("--no-progress"));
    request.interactive = ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO);
    return true;
}

} // namespace

int TQCliCommands::get(const TQCliArgs &args)
{
    Request request;
    if (!prepare(QStringLiteral("get"), args, request))
        return TQCli::Usage;
    for (const auto &s : request.sources)
        if (!s.isMember()) {
            err(QStringLiteral("velmora-cli get: %1 is not MEMBER:PATH").arg(s.text()));
            return TQCli::Usage;
        }
    if (request.target.isMember()) {
        err(QStringLiteral("velmora-cli get: the target is a folder on this computer"));
        return TQCli::Usage;
    }
    return copy(request);
}

int TQCliCommands::put(const TQCliArgs &args)
{
    Request request;
    if (!prepare(QStringLiteral("put"), args, request))
        return TQCli::Usage;
    for (const auto &s : request.sources)
        if (s.isMember()) {
            err(QStringLiteral("velmora-cli put: %1 is not a path on this computer").arg(s.text()));
            return TQCli::Usage;
        }
    if (!request.target.isMember()) {
        err(QStringLiteral("velmora-cli put: the target is MEMBER:FOLDER"));
        return TQCli::Usage;
    }
    return copy(request);
}

int TQCliCommands::cp(const TQCliArgs &args)
{
    Request request;
    if (!prepare(QStringLiteral("cp"), args, request))
        return TQCli::Usage;
    return copy(request);
}

int TQCliCommands::multicast(const TQCliArgs &args)
{
    QStringList addresses;
    QStringList files;
    for (const QString &p : args.positional)
        (files.isEmpty() && TQCliLocation::isAddress(p) ? addresses : files) << p;
    if (addresses.isEmpty() || files.isEmpty()) {
        err(QStringLiteral("velmora-cli multicast: needs members and files (see --help)"));
        return TQCli::Usage;
    }
    QStringList paths;
    for (const QString &f : files) {
        const TQCliLocation l = TQCliLocation::parse(f);
        if (l.isMember() || !TQFileOperationManager::exists(l.path) || TQFileOperationManager::isDirectory(l.path)) {
            err(QStringLiteral("velmora-cli multicast: %1 is not a file on this computer").arg(f));
            return TQCli::Usage;
        }
        paths = TQMulticastSender::addDropped(paths, {QFileInfo(l.path).absoluteFilePath()});
    }
    bool store = false;
    if (!TQCliChat::openStore(args, store))
        return TQCli::Failed;
    int status = TQCli::Ok;
    // Only members with a device have a receive-only box: the others are
    // left out as the window's member selection leaves them out.
    TQMulticastSender::MemberList members;
    for (const QString &address : addresses) {
        int code = 0;
        const auto info = TQCliChat::memberInfo(address, code);
        if (!info) {
            status = TQCliMember::report(address, code);
            continue;
        }
        info->setMemberIp(address);
        if (TQMulticastSender::selectable({info}).isEmpty()) {
            err(QStringLiteral("velmora-cli multicast: %1 runs no server software: it has no receive-only box").arg(address));
            status = TQCli::Failed;
            continue;
        }
        members << info;
    }
    if (members.isEmpty())
        return TQCli::Failed;
    TQChatMsg sender = TQMulticastSender::makeNotice(*members.first(), QDateTime::currentDateTime());
    TQCliChat::fillSender(args, store, sender);
    // The copies run side by side: plain lines, never bars drawn over each other.
    TQMulticastSender multicast(paths, members, [](const TQMemberInfo &m) -> std::unique_ptr<TQCopyJobObserver> {
        return std::make_unique<TQCliCopyView>(u'/' + m.dataRecvPath(),
                                               TQCliClashPolicy{TQCopyClashAnswer::No, TQCopyClashAnswer::No}, false,
                                               false);
    });
    multicast.setSender(sender.fromPersonId, sender.fromPersonName, sender.fromPersonIp);
    multicast.setStoreNotices(store);
    catchInterrupt();
    multicast.start();
    multicast.wait();
    const auto results = multicast.results();
    const auto noticeErrors = multicast.noticeErrors();
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QString who = members[i]->memberIp();
        switch (results.value(i)) {
        case TQMulticastSender::MemberResult::Delivered: out(QStringLiteral("%1\tsent").arg(who)); break;
        case TQMulticastSender::MemberResult::NoticeFailed:
            status = TQCliMember::report(who + QStringLiteral(" (notice)"), noticeErrors.value(i));
            break;
        default:
            err(QStringLiteral("velmora-cli multicast: %1: not copied").arg(who));
            status = TQCli::Failed;
            break;
        }
    }
    return status;
}
