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

#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

using TQCli::err;


std::atomic<bool> interrupted{false};

void onInterrupt(int)
{
    interrupted = true;
    TQCliCopyView::requestCancel();
}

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
    if (args.has(QStringLiteral("--skip"))) {
        if (replace || keepBoth) {
            err(QStringLiteral("velmora-cli %1: --skip excludes --replace and --keep-both").arg(command));
            return false;
        }
        policy.file = TQCopyClashAnswer::Skip;
        if (!args.has(QStringLiteral("--merge")))
            policy.folder = TQCopyClashAnswer::Skip;
    }
    return true;
}

struct Request
{
    QString command;
    QList<TQCliLocation> sources;
    TQCliLocation target;
    TQCliClashPolicy policy;
    bool move = false;
    TQCliCopyView::Output output = TQCliCopyView::Lines;
    bool interactive = false;
    bool toReceiveBox = false;
};

// How a copy shows its progress: a bar on a terminal (or --progress),
// lines on a pipe, only the items with --no-progress, nothing with -q.
TQCliCopyView::Output outputFor(const TQCliArgs &args)
{
    if (TQCli::quiet())
        return TQCliCopyView::Quiet;
    if (args.has(QStringLiteral("--no-progress")))
        return TQCliCopyView::ItemsOnly;
    if (::isatty(STDERR_FILENO) || args.has(QStringLiteral("--progress")))
        return TQCliCopyView::Bar;
    return TQCliCopyView::Lines;
}

// Another member lists nobody its receive-only box, but every member has one.
TQFileSystemItemPtr receiveBox(const TQCliLocation &location)
{
    auto box = std::make_shared<TQFileSystemItem>();
    box->setFullPath(location.path);
    box->setIsDir(true);
    box->setIpAddress(location.member);
    return box;
}

int runJob(const Request &request, const TQFileSystemItemList &items, const QString &fromIP)
{
    const TQFileSystemItemList left =
        TQCopyJob::filterItems(items, fromIP, request.target.path, request.target.member, request.move);
    if (left.isEmpty())
        return TQCli::Ok; // a move onto itself: nothing to do
    TQCliCopyView view(request.target.path, request.policy, request.interactive, request.output);
    TQCopyJob job(left, fromIP, request.target.path, request.target.member, request.move, &view);
    view.setJob(&job);
    job.start();
    const int result = job.wait();
    if (interrupted)
        return TQCli::Interrupted;
    return result == TQCopyJob::Done ? int(TQCli::Ok) : int(TQCli::Failed);
}

int copy(const Request &request)
{
    int code = 0;
    for (const TQCliLocation &l : request.sources + QList<TQCliLocation>{request.target})
        if (!l.isValid()) {
            err(QStringLiteral("velmora-cli %1: %2").arg(request.command, l.error));
            return TQCli::Failed;
        }
    const auto target = request.toReceiveBox ? receiveBox(request.target) : TQCliMember::item(request.target, code);
    if (!target || !target->isDir()) {
        err(QStringLiteral("velmora-cli %1: %2: %3")
                .arg(request.command, request.target.text(),
                     target ? QStringLiteral("not a folder") : TQCliMember::message(code ? code : 3)));
        return TQCli::Failed;
    }
    // Every source is looked up before anything is copied; one that is
    // not there is named and left out, and the others are copied all the
    // same (as cp does), the exit status telling that something failed.
    int status = TQCli::Ok;
    QList<std::pair<QString, TQFileSystemItemList>> groups;
    for (const TQCliLocation &source : request.sources) {
        const auto item = TQCliMember::item(source, code);
        if (!item) {
            err(QStringLiteral("velmora-cli %1: %2: %3").arg(request.command, source.text(), TQCliMember::message(code)));
            status = TQCli::Failed;
            continue;
        }
        if (groups.isEmpty() || groups.last().first != source.member)
            groups.append({source.member, {}});
        groups.last().second << item;
    }
    catchInterrupt();
    for (const auto &[fromIP, items] : groups) {
        const int result = runJob(request, items, fromIP);
        if (result == TQCli::Interrupted)
            return result;
        if (result != TQCli::Ok)
            status = TQCli::Failed;
    }
    return status;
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
    request.output = outputFor(args);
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
    // The members first (addresses, or host names that are no file here),
    // then the files.
    QStringList addresses;
    QStringList names;
    QStringList files;
    for (const QString &p : args.positional) {
        if (files.isEmpty() && !QFileInfo::exists(p)) {
            QString error;
            const QString address = TQCliLocation::resolveMember(p, &error);
            if (address.isEmpty()) {
                err(QStringLiteral("velmora-cli multicast: %1").arg(error));
                return TQCli::Failed;
            }
            addresses << address;
            names << p;
            continue;
        }
        files << p;
    }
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
    QStringList shownNames;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        int code = 0;
        const auto info = TQCliChat::memberInfo(addresses[i], code);
        if (!info) {
            status = TQCliMember::report(names[i], code, addresses[i]);
            continue;
        }
        info->setMemberIp(addresses[i]);
        if (TQMulticastSender::selectable({info}).isEmpty()) {
            err(QStringLiteral("velmora-cli multicast: %1 runs no server software: it has no receive-only box").arg(names[i]));
            status = TQCli::Failed;
            continue;
        }
        members << info;
        shownNames << names[i];
    }
    if (members.isEmpty())
        return TQCli::Failed;
    TQChatMsg sender = TQMulticastSender::makeNotice(*members.first(), QDateTime::currentDateTime());
    TQCliChat::fillSender(args, store, sender);
    // The copies run side by side: lines, never bars drawn over each other.
    TQCliCopyView::Output output = outputFor(args);
    if (output == TQCliCopyView::Bar)
        output = TQCliCopyView::Lines;
    TQMulticastSender multicast(paths, members, [output](const TQMemberInfo &m) -> std::unique_ptr<TQCopyJobObserver> {
        return std::make_unique<TQCliCopyView>(u'/' + m.dataRecvPath(),
                                               TQCliClashPolicy{TQCopyClashAnswer::No, TQCopyClashAnswer::No}, false,
                                               output);
    });
    multicast.setSender(sender.fromPersonId, sender.fromPersonName, sender.fromPersonIp);
    multicast.setStoreNotices(store);
    catchInterrupt();
    multicast.start();
    multicast.wait();
    if (interrupted)
        return TQCli::Interrupted;
    const auto results = multicast.results();
    const auto noticeErrors = multicast.noticeErrors();
    for (qsizetype i = 0; i < members.size(); ++i) {
        switch (results.value(i)) {
        case TQMulticastSender::MemberResult::Delivered:
            if (!TQCli::quiet())
                TQCli::out(QStringLiteral("%1: %2 files delivered, notice sent").arg(shownNames[i], QString::number(paths.size())));
            break;
        case TQMulticastSender::MemberResult::NoticeFailed:
            status = TQCliMember::report(shownNames[i] + QStringLiteral(" (notice)"), noticeErrors.value(i),
                                         members[i]->memberIp());
            break;
        default:
            status = TQCli::Failed;
            TQCli::err(QStringLiteral("%1: failed").arg(shownNames[i]));
            break;
        }
    }
    return status;
}
