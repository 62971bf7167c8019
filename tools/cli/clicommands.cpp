/*
 * Turns the parsed arguments of velmora-cli into requests to other members and prints the answers
 * as text or JSON, returning the exit status. Most handlers run the same path: check the number of
 * arguments, let memberLocation make a TQCliLocation of the text, send a protocol command or use a
 * TQMemberCopyEndpoint, then hand a non-zero code to TQCliMember::report. The members command can
 * first ask a device which members it knows, and that search changes process-wide settings and,
 * for its duration, the route service. The command table at the end ties names, options and help
 * text to the functions that do the work.
 */
#include "boxes/fileoperationmanager.h"
#include "tools/cli/clicommands.h"

#include "members/copyjobmember.h"
#include "boxes/filesystemitem.h"
#include "protocol/commands/createfile.h"
#include "protocol/commands/createlink.h"
#include "protocol/commands/deletefile.h"
#include "protocol/commands/renamefile.h"
#include "protocol/commands/searchfile.h"
#include "protocol/errors.h"
#include "tools/cli/cli.h"
#include "tools/cli/climember.h"
#include "tools/cli/clilocation.h"
#include "tools/cli/clichat.h"
#include "core/config.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/serverproxy.h"
#include "core/memberinfo.h"
#include "device/httprequest.h"
#include "members/membermanager.h"
#include "members/membernotifier.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QXmlStreamReader>

namespace {

using TQCli::err;
using TQCli::out;

// The flags accepted by get, put and cp alike, copied into their table entries. They are not all
// clash answers: --move and the two progress flags ride along. Which of them may stand together is
// settled in clashPolicy, where --replace excludes --keep-both and --skip excludes both, while
// --merge combines with any of them.
const QStringList kClash{QStringLiteral("--replace"), QStringLiteral("--keep-both"), QStringLiteral("--merge"),
                         QStringLiteral("--skip"),
                         QStringLiteral("--move"), QStringLiteral("--progress"), QStringLiteral("--no-progress")};

// One help text for get, put and cp, so a change here shows in all three. The "-" it describes has
// a meaning in prepare just as a source of put and as the target of get; cp takes it as an
// ordinary path.
const char *kCopyOptions =
    "  --replace      a file of the same name at the target is replaced (folders merge)\n"
    "  --keep-both    the new file or folder takes a free name (\"name 2\")\n"
    "  --merge        a folder of the same name at the target takes the contents\n"
    "  --skip         an item whose name is taken at the target is left out (a folder with\n"
    "                 all it holds; with --merge only files are)\n"
    "  --move         the sources are removed once copied in full\n"
    "  --progress     a progress bar even when standard error is not a terminal\n"
    "  --no-progress  plain lines even on a terminal\n"
    "Without these, a name clash is asked on the terminal (replace or merge, keep both, skip,\n"
    "cancel; upper case for every later clash); with no terminal it stops the copy.\n"
    "With one source and a target that does not exist, the copy takes the target's name (its\n"
    "folder must exist), as cp and scp do. \"-\" stands for standard output (get MEMBER:FILE -)\n"
    "or standard input (put - MEMBER:FOLDER/NAME). A member's path may hold wildcards (*, ?,\n"
    "[...]), matched against its listings one component at a time; quote them from the shell:\n"
    "  velmora-cli get '192.168.100.2:/Photos/2026/*.jpg' ~/Pictures\n"
    "Exit status 0 only when everything was copied.";

// The member location of an argument (MEMBER:PATH, or a member alone given
// by address or host name), or 0 with an explanation on standard error and
// the exit status to end with.
int memberLocation(const QString &command, const QString &argument, TQCliLocation &location)
{
    // Parsing comes first, so that text already in member form skips the host name lookup below.
    location = TQCliLocation::parse(argument);
    // A bare word is tried as a member when it holds neither a slash nor a colon and no local file
    // has that name. So "nas" is looked up, but if a file "nas" lies in the current folder the
    // lookup is skipped and the word is refused further down as not being MEMBER:PATH.
    if (!location.isMember() && !argument.contains(u'/') && !argument.contains(u':')
        && !QFileInfo::exists(argument)) {
        QString error;
        const QString address = TQCliLocation::resolveMember(argument, &error);
        if (address.isEmpty()) {
            err(QStringLiteral("velmora-cli %1: %2").arg(command, error));
            return TQCli::Failed;
        }
        // The resolved address is what later requests connect to, while the text as typed is kept
        // beside it. The path becomes the root, since a bare member names no folder; ls tells this
        // case from "MEMBER:/" by looking at the typed argument again.
        location.member = address;
        location.given = argument;
        location.path = QStringLiteral("/");
    }
    // An argument of the wrong form is a usage error; one that has the form but could not be
    // accepted, checked next, is a failure with the reason the parser left in the location.
    if (!location.isMember()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: %2 は MEMBER:PATH の形ではありません").arg(command, argument));
        return TQCli::Usage;
    }
    if (!location.isValid()) {
        err(QStringLiteral("velmora-cli %1: %2").arg(command, location.error));
        return TQCli::Failed;
    }
    return 0;
}

// True when the count lies within least and most, both included. The default upper bound, 1 << 30
// (1073741824), stands for "no limit". On false the message has been printed already, and callers
// just return TQCli::Usage.
bool wantPositional(const QString &command, const TQCliArgs &args, int least, int most = 1 << 30)
{
    if (args.positional.size() >= least && args.positional.size() <= most)
        return true;
    // The placeholder %1 occurs twice in the text; one arg call fills both places.
    err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: 引数の数が違います（velmora-cli %1 --help を見てください）").arg(command));
    return false;
}

// For "/Shared/report.pdf" the last slash is at index 7, so the text from 8 on, "report.pdf", is
// returned. Without a slash lastIndexOf gives -1 and the whole text comes back; a path ending in a
// slash gives an empty name.
QString lastComponent(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// An unknown time becomes JSON null rather than an empty string, so the key is present in any
// case. Known times are converted to UTC first, which makes the ISO text end in "Z".
QJsonValue jsonTime(const std::optional<QDateTime> &time)
{
    return time ? QJsonValue(time->toUTC().toString(Qt::ISODate)) : QJsonValue();
}

// Prints one entry in one of three forms; json wins over longForm. JSON carries names exactly as
// the member gave them, the text forms pass them through TQCli::shown so that control characters
// do not reach the terminal raw.
void printEntry(const TQFileSystemItemPtr &e, bool longForm, bool json)
{
    if (json) {
        QJsonObject o{{QStringLiteral("name"), e->relativePath()},
                      {QStringLiteral("path"), e->fullPath()},
                      {QStringLiteral("type"), e->isDir() ? QStringLiteral("folder") : QStringLiteral("file")},
                      {QStringLiteral("modified"), jsonTime(e->modifiedDateDate())}};
        // Folders get no size key at all, instead of a zero that could be taken for a real size.
        // JSON numbers are doubles, exact for whole numbers up to 2^53 bytes.
        if (!e->isDir())
            o.insert(QStringLiteral("size"), double(e->fileSizeInt()));
        TQCli::json(o);
        return;
    }
    // The slash that marks a folder is added after escaping, so it is not part of the name being
    // escaped.
    const QString name = TQCli::shown(e->relativePath()) + (e->isDir() ? QStringLiteral("/") : QString());
    if (!longForm) {
        out(name);
        return;
    }
    // The long form shows local time, unlike the JSON form, which gives UTC; an entry without a
    // time shows "-" so that the columns stay in step.
    const QString date = e->modifiedDateDate() ? e->modifiedDateDate()->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                               : QStringLiteral("-");
    // The size is right-aligned to 14 characters: 2048 is printed after ten spaces, and a folder
    // shows "-" there. The name goes in with the last arg call, so a file name that itself
    // contains "%1" is printed as it is and not filled in by a later call.
    out(QStringLiteral("%1 %2 %3 %4")
            .arg(QChar(e->isDir() ? u'd' : u'-'))
            .arg(e->isDir() ? QStringLiteral("-") : QString::number(e->fileSizeInt()), 14)
            .arg(date, name));
}

// Depth first: the contents of a folder go before the folder itself. The first error ends the
// whole walk and is returned, and whatever was removed up to then stays removed. Without recursive
// a folder gets a single remove request, and the member's answer decides.
int removeTree(TQMemberCopyEndpoint &member, const TQFileSystemItemPtr &item, bool recursive)
{
    if (item->isDir() && recursive) {
        TQFileSystemItemList entries;
        if (const int code = member.list(item->fullPath(), entries); code != 0)
            return code;
        for (const auto &e : entries)
            if (const int code = removeTree(member, e, true); code != 0)
                return code;
    }
    // The second argument tells the member whether a folder or a file is meant, taken from the
    // listing the item came from.
    const int code = member.remove(item->fullPath(), item->isDir());
    // An item that has disappeared in the meantime counts as removed, since that is the state
    // asked for.
    return code == TQError::NotFound ? 0 : code;
}

} // namespace

namespace {

// Without the data-sharing service nobody can set host routes; members on
// a directly reachable network answer all the same.
class TQNoRoutes : public TQMemberRouteService
{
public:
    // Both overrides do nothing and answer 0, the code for success throughout these commands, so a
    // route that could not be set does not count as an error.
    int deleteRouteItem(const QString &) override { return 0; }
    int addRouteItem(const QString &, const QString &) override { return 0; }
};

// The members the device at `device` (ADDRESS or ADDRESS:PORT) knows of,
// asked as the application asks at start-up; empty when it does not answer.
std::optional<QStringList> discoverThrough(const QString &device, bool serverRole)
{
    const int colon = device.indexOf(u':');
    const QString gateway = colon < 0 ? device : device.left(colon);
    if (colon >= 0) {
        // Needed because toInt returns 0 for text that is no number; ok also catches a colon with
        // nothing after it. Ports outside 1 to 65535 are refused, and nullopt tells the caller
        // that the argument was malformed, as distinct from an empty list, which means that no
        // member was found.
        bool ok = false;
        const int port = device.mid(colon + 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return std::nullopt;
        // Replaces the configured HTTP port for the rest of the run; a device given without a port
        // leaves the configured one in force.
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(port));
    }
    // Host names are not accepted for the device, unlike for members, which go through
    // resolveMember.
    if (!TQCliLocation::isAddress(gateway))
        return std::nullopt;
    // The search below takes no arguments: gateway, role and own address are handed over through
    // this shared manager, so they have to be set before it starts. They are not put back
    // afterwards.
    TQGlobalData *global = TQGlobalData::sharedManager();
    global->setGatewayIp(gateway);
    global->setSoftType(serverRole ? TQSoftType::Server : TQSoftType::Client);
    global->setListenIp(TQConfig::bindAddress() == QStringLiteral("0.0.0.0") ? QString() : TQConfig::bindAddress());
    // Lives on the stack and is registered by pointer, so it has to stay alive through the search
    // and be unregistered before this function returns.
    TQNoRoutes noRoutes;
    const bool service = TQServerProxy::sharedManager()->isServerRunning();
    if (!service) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli members: データ共有サービス（velmorad）が動いていません。経路は設定されません"));
        TQMemberManager::setRouteService(&noRoutes);
    }
    // Each member as it answers, in the order of the answers: the registry
    // tells its changes, so it is not read again afterwards.
    QStringList found;
    // Context object of the connection below. It is declared after found and so destroyed before
    // it, which cuts the connection while the list that the lambda holds by reference still
    // exists.
    QObject collector;
    QObject::connect(TQMemberManager::notifier(), &TQMemberRegistryNotifier::memberAdded, &collector,
                     [&found](const TQMemberSnapshot &m) {
                         // Members without an address are passed over, and one announced twice is
                         // kept once, at the place of its first answer.
                         if (!m->memberIp().isEmpty() && !found.contains(m->memberIp()))
                             found << m->memberIp();
                     }, Qt::DirectConnection);
    // A failed search is reported but does not end the function: members collected before the
    // exception are still returned, and the route service is still reset below.
    try {
        TQMemberManager::getAllZuvoMembers();
    } catch (const TQException &e) {
        err(QStringLiteral("velmora-cli members: %1").arg(e.reason()));
    }
    // Takes the pointer to the local noRoutes out again; left in place it would dangle after the
    // return. With velmorad running nothing was replaced, so nothing is reset.
    if (!service)
        TQMemberManager::setRouteService(nullptr);
    return found;
}

} // namespace

// Asks in the client role; the server role is reserved for members with --server.
std::optional<QStringList> TQCliCommands::membersOfDevice(const QString &device) { return discoverThrough(device, false); }

int TQCliCommands::members(const TQCliArgs &args)
{
    // Members named with --member come first, then the positional ones, in the order typed. Those
    // found through the device are appended later unless the same text is already in the list.
    QStringList addresses = args.values.value(QStringLiteral("--member")) + args.positional;
    const QString device = args.value(QStringLiteral("--device"));
    if (!device.isEmpty()) {
        const auto found = discoverThrough(device, args.has(QStringLiteral("--server")));
        if (!found) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli members: %1 は ADDRESS か ADDRESS:PORT の形ではありません").arg(device));
            return TQCli::Usage;
        }
        // An empty search is fatal just when nobody was named by hand; otherwise the named members
        // are still asked.
        if (found->isEmpty() && addresses.isEmpty()) {
            // The device's own failure is the likelier cause: name it.
            const long status = TQHttpRequest::lastStatus();
            // Tells the possible causes apart by the last HTTP status: 401 is a refused password,
            // 0 is taken as no HTTP answer at all, another value but 200 is quoted as it is, and
            // 200 means that the device answered but no member did.
            if (status == 401)
                err(QCoreApplication::translate("velmora-cli", "velmora-cli members: %1 の機器がパスワードを受け付けませんでした（HTTP 401）。VELMORA_DEVICE_PASSWORD に正しいパスワードを入れてください").arg(device));
            else if (status == 0)
                err(QCoreApplication::translate("velmora-cli", "velmora-cli members: %1 の機器が HTTP で応答しません").arg(device));
            else if (status != 200)
                err(QCoreApplication::translate("velmora-cli", "velmora-cli members: %1 の機器が HTTP %2 を返しました").arg(device, QString::number(status)));
            else
                err(QCoreApplication::translate("velmora-cli", "velmora-cli members: %1 の機器は応答するメンバーを知りません").arg(device));
            return TQCli::Failed;
        }
        for (const QString &a : *found)
            if (!addresses.contains(a))
                addresses << a;
    }
    // Reached with neither a named member nor --device, since an unsuccessful device search has
    // returned above.
    if (addresses.isEmpty()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli members: メンバーを --member ADDRESS で、またはメンバーを知っている機器を --device ADDRESS[:PORT] で指定してください"));
        return TQCli::Usage;
    }
    const bool json = args.has(QStringLiteral("--json"));
    int status = TQCli::Ok;
    // Taken by value because the resolved address replaces the typed text within the loop. A
    // member that fails sets the status and the loop goes on, so the output covers the others too;
    // later successes do not reset the status.
    for (QString address : addresses) {
        QString error;
        if (const QString resolved = TQCliLocation::resolveMember(address, &error); !resolved.isEmpty()) {
            address = resolved;
        } else {
            err(QStringLiteral("velmora-cli members: %1").arg(error));
            status = TQCli::Failed;
            continue;
        }
        TQMemberCopyEndpoint member(address);
        TQFileSystemItemList boxes;
        // The empty path asks for the member's published boxes, as ls does for a member given
        // alone.
        int code = member.list({}, boxes);
        // The client software keeps no boxes: its top answers "not there",
        // yet the member itself answers.
        int infoCode = 0;
        const auto info = TQCliChat::memberInfo(address, infoCode);
        // "Not found" is forgiven just when the member information did arrive. Without it nothing
        // shows that the member is there, and the code stands as a failure.
        if (code == TQError::NotFound && info)
            code = 0;
        if (code != 0) {
            // A problem with the connection itself explains more than the protocol code, so it is
            // preferred; the message for the code is the fallback when the check finds nothing.
            const QString problem = TQCliMember::connectionProblem(address);
            const QString why = problem.isEmpty() ? TQCliMember::message(code) : problem;
            if (json)
                TQCli::json({{QStringLiteral("address"), address}, {QStringLiteral("online"), false},
                             {QStringLiteral("error"), why}});
            else
                out(QCoreApplication::translate("velmora-cli", "%1\t応答なし\t%2").arg(address, why));
            status = TQCli::Failed;
            continue;
        }
        QStringList names;
        for (const auto &b : boxes)
            names << b->relativePath();
        // The boxes may have been listed while the information request failed. The member is then
        // still online: JSON gives its name as null, the text line leaves the last column empty.
        const QString memberName = info ? info->memberName() : QString();
        if (json) {
            TQCli::json({{QStringLiteral("address"), address}, {QStringLiteral("online"), true},
                         {QStringLiteral("name"), info ? QJsonValue(memberName) : QJsonValue()},
                         {QStringLiteral("boxes"), QJsonArray::fromStringList(names)}});
            continue;
        }
        // Escaping comes after the JSON branch, which has to carry the exact names.
        for (QString &n : names)
            n = TQCli::shown(n);
        out(QCoreApplication::translate("velmora-cli", "%1\tオンライン\t%2\t%3")
                .arg(address, names.join(QStringLiteral(", ")), TQCli::shown(memberName)));
    }
    return status;
}

int TQCliCommands::ls(const TQCliArgs &args)
{
    if (!wantPositional(QStringLiteral("ls"), args, 1, 1))
        return TQCli::Usage;
    TQCliLocation where;
    // A non-zero result is already the exit status, with its explanation printed, so it is
    // returned as it is. The other commands use memberLocation in the same way.
    if (const int status = memberLocation(QStringLiteral("ls"), args.positional.first(), where))
        return status;
    // A member alone: its published boxes.
    const bool boxes = !args.positional.first().contains(u':');
    TQMemberCopyEndpoint member(where.member);
    TQFileSystemItemList entries;
    int code = member.list(boxes ? QString() : where.path, entries);
    // The path names a file: it is looked up on its own and printed as a single entry. The lookup
    // overwrites code, so if it fails, the report below gives the reason of the lookup and not
    // "not a folder".
    if (code == TQError::NotFolder) {
        const auto single = TQCliMember::item(where, code);
        if (single) {
            printEntry(single, args.has(QStringLiteral("-l")), args.has(QStringLiteral("--json")));
            return TQCli::Ok;
        }
    }
    if (code != 0)
        return TQCliMember::report(where, code);
    // Sorted here, so the output does not depend on the order in which the member lists its
    // entries.
    TQFileSystemItem::sortItems(entries, TQFileSystemItem::SortByName, true);
    for (const auto &e : entries)
        printEntry(e, args.has(QStringLiteral("-l")), args.has(QStringLiteral("--json")));
    return TQCli::Ok;
}

// Items are handled one after another. One that is missing or cannot be removed is reported and
// the next is tried; the status of the last failure is returned, and a later success does not
// clear it.
int TQCliCommands::rm(const TQCliArgs &args)
{
    if (!wantPositional(QStringLiteral("rm"), args, 1))
        return TQCli::Usage;
    int status = TQCli::Ok;
    for (const QString &argument : args.positional) {
        TQCliLocation where;
        // This status is a new variable that hides the outer one. An argument that cannot be read
        // as a location ends the command at once, and items before it have already been removed.
        if (const int status = memberLocation(QStringLiteral("rm"), argument, where))
            return status;
        int code = 0;
        // The lookup is needed to know whether the item is a folder, which removeTree uses both to
        // descend and to word its request.
        const auto item = TQCliMember::item(where, code);
        if (!item) {
            status = TQCliMember::report(where, code);
            continue;
        }
        TQMemberCopyEndpoint member(where.member);
        if ((code = removeTree(member, item, args.has(QStringLiteral("-r")))) != 0)
            status = TQCliMember::report(where, code);
    }
    return status;
}

int TQCliCommands::mv(const TQCliArgs &args)
{
    if (!wantPositional(QStringLiteral("mv"), args, 2, 2))
        return TQCli::Usage;
    TQCliLocation where;
    if (const int status = memberLocation(QStringLiteral("mv"), args.positional[0], where))
        return status;
    const QString newName = args.positional[1];
    // The backslash is refused along with the slash because members are addressed with it as a
    // separator as well, as find shows. This keeps mv to renaming within the folder.
    if (newName.isEmpty() || newName.contains(u'/') || newName.contains(u'\\')) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli mv: 新しい名前にはパスではなく名前を指定します（ほかの場所へは cp --move で移動します）"));
        return TQCli::Usage;
    }
    TQRenameFileCommand command;
    // The outcome is read from lastError directly after begin, here and in the other protocol
    // commands below; 0 means success.
    command.begin(where.member, TQCliMember::port(), where.path, newName);
    return command.lastError() == 0 ? int(TQCli::Ok) : TQCliMember::report(where, command.lastError());
}

int TQCliCommands::mkdir(const TQCliArgs &args)
{
    if (!wantPositional(QStringLiteral("mkdir"), args, 1))
        return TQCli::Usage;
    int status = TQCli::Ok;
    for (const QString &argument : args.positional) {
        TQCliLocation where;
        if (const int status = memberLocation(QStringLiteral("mkdir"), argument, where))
            return status;
        TQCreateFileCommand command;
        command.begin(where.member, TQCliMember::port(), false, false, 2, 0, where.path);
        // A folder that cannot be made is reported and the remaining ones are still tried; as in
        // rm, an unreadable argument ends the command instead.
        if (command.lastError() != 0)
            status = TQCliMember::report(where, command.lastError());
    }
    return status;
}

int TQCliCommands::ln(const TQCliArgs &args)
{
    if (!wantPositional(QStringLiteral("ln"), args, 1, 2))
        return TQCli::Usage;
    TQCliLocation item;
    if (const int status = memberLocation(QStringLiteral("ln"), args.positional[0], item))
        return status;
    // Starts as a copy of the item's location, so that without a second argument the alias goes to
    // the same member.
    TQCliLocation folder = item;
    // The item's own folder: "/Shared/report.pdf" is cut at index 7 to "/Shared". For "/Photos"
    // the last slash is at 0, and the minimum of 1 keeps "/" rather than an empty path.
    folder.path = item.path.left(qMax<qsizetype>(1, item.path.lastIndexOf(u'/')));
    if (args.positional.size() == 2) {
        if (const int status = memberLocation(QStringLiteral("ln"), args.positional[1], folder))
            return status;
        // The command below goes to one member and carries two plain paths, so it cannot express
        // an alias on a different member.
        if (folder.member != item.member) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli ln: エイリアスは元の項目と同じメンバーに作ります"));
            return TQCli::Usage;
        }
    }
    // The root is turned into an empty string first, or the slash added here would give "//name".
    // With "/Shared" the result is "/Shared/" followed by the alias name.
    const QString aliasPath = (folder.path == QLatin1String("/") ? QString() : folder.path) + u'/'
                              + TQFileOperationManager::aliasName(lastComponent(item.path));
    TQCreateLinkCommand command;
    command.begin(item.member, TQCliMember::port(), item.path, aliasPath, 1);
    if (command.lastError() != 0)
        return TQCliMember::report(item, command.lastError());
    out(QStringLiteral("%1:%2").arg(item.member, aliasPath));
    return TQCli::Ok;
}

int TQCliCommands::find(const TQCliArgs &args)
{
    // Has to come before the argument check: with --all the members come from options, so the two
    // positional arguments demanded below do not apply.
    if (args.has(QStringLiteral("--all")))
        return findAll(args);
    if (!wantPositional(QStringLiteral("find"), args, 2, 2))
        return TQCli::Usage;
    TQCliLocation where;
    if (const int status = memberLocation(QStringLiteral("find"), args.positional[0], where))
        return status;
    TQSearchFileCommand command;
    // The search request takes backslashes: "/Photos/2026" is sent as "\Photos\2026". The
    // replacement works on a copy, so where.path keeps its slashes for the error reports.
    command.begin(where.member, TQCliMember::port(), QString(where.path).replace(u'/', u'\\'), args.positional[1]);
    if (command.lastError() != 0)
        return TQCliMember::report(where, command.lastError());
    // Success without a document leaves nothing to parse, and dereferencing the empty result would
    // be undefined, so it is reported as a failure.
    if (!command.result())
        return TQCliMember::report(where, TQError::Failed);
    QXmlStreamReader xml(*command.result());
    // atEnd also becomes true after a parse error, so the loop ends for a broken document as well;
    // the two cases are told apart after it.
    while (!xml.atEnd()) {
        // Closing tags, text and other elements are skipped; a hit is wholly described by the
        // attributes of its item element.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("item"))
            continue;
        const auto a = xml.attributes();
        // Undoes the separator change of the request. A dir of "\Photos\2026" with the name a.jpg
        // becomes "/Photos/2026/a.jpg"; the check for a final slash keeps the root from giving
        // two.
        QString dir = a.value(QStringLiteral("dir")).toString().replace(u'\\', u'/');
        if (!dir.endsWith(u'/'))
            dir += u'/';
        // Type "1" marks a folder; another value, or no type attribute, is shown as a file.
        const bool folder = a.value(QStringLiteral("type")) == QLatin1String("1");
        const QString name = a.value(QStringLiteral("name")).toString();
        if (args.has(QStringLiteral("--json")))
            TQCli::json({{QStringLiteral("member"), where.member},
                         {QStringLiteral("path"), QString(dir + name)},
                         {QStringLiteral("type"), folder ? QStringLiteral("folder") : QStringLiteral("file")}});
        else
            out(QStringLiteral("%1:%2%3").arg(where.member, TQCli::shown(dir + name),
                                              folder ? QStringLiteral("/") : QString()));
    }
    // Hits are printed while the document is being read, so those before a parse error stay on the
    // output and the exit status alone tells that the list may be incomplete.
    return xml.hasError() ? TQCliMember::report(where, TQError::Failed) : int(TQCli::Ok);
}

// The table is built at the first call and lives until the program ends, so references and
// pointers into it stay valid.
const QList<TQCliCommand> &TQCliCommands::all()
{
    // The fields follow the order of TQCliCommand: name, flags without a value, options that take
    // one, synopsis, help, function, example. An option has to stand in the right one of the two
    // lists, as the handlers read flags with has and the others by value. Neighbouring string
    // literals join into one, so a dropped comma between synopsis and help would merge the two
    // fields. findAll has no entry of its own; it is reached through find with --all.
    static const QList<TQCliCommand> commands{
        {"serve", {}, {"--bind", "--port", "--drive", "--user-id", "--user-name", "--color", "--data", "--publish"},
         "serve --bind ADDRESS [--port N] --drive FOLDER [--publish BOX]... [--user-id ID --user-name NAME [--color 0-6]] [--data FOLDER]",
         "Runs a sharing server as a member in the server-software role over FOLDER, which stands\n"
         "for the device's volume (its box catalogue in \"Velmora System\"). Prints \"listening ADDRESS PORT\"\n"
         "once it accepts connections; SIGINT or SIGTERM stop it. --port 0 picks a free port.\n"
         "--publish BOX makes the box (a top-level folder, created when missing) published first;\n"
         "'velmora-cli boxes' edits the catalogue at length.\n"
         "--user-id and --user-name set who this member is (kept in the settings store in --data,\n"
         "or in the user's data folder); chat messages to that id are accepted. --color sets the\n"
         "colour its tab has with the others (0 to 6).\n"
         "Standard error shows the start, the stop and errors; --verbose adds every request.",
         &serve, "velmora-cli serve --bind 127.0.0.2 --drive ~/velmora-disk --publish Photos"},
        {"boxes", {}, {"--create", "--rename", "--publish", "--unpublish", "--remove"},
         "boxes DRIVE [--create BOX] [--rename OLD=NEW] [--publish BOX] [--unpublish BOX] [--remove BOX]",
         "Lists the boxes of a drive folder (the top-level folders of the device's volume) with\n"
         "whether each is published, after making the changes asked for, in the order given:\n"
         "  --create BOX       a new box, not published\n"
         "  --rename OLD=NEW   a box gets a new name\n"
         "  --publish BOX      other members may see the box\n"
         "  --unpublish BOX    they may not\n"
         "  --remove BOX       the box leaves the catalogue; its folder and files stay\n"
         "The catalogue files in \"Velmora System\" are written as the application writes them.\n"
         "Stop the member serving the drive first, or change it while it runs at your own risk.",
         &boxes, "velmora-cli boxes ~/velmora-disk --create Photos --publish Photos"},
        {"members", {"--server", "--json"}, {"--member", "--device"},
         "members [--json] [--device ADDRESS[:PORT] [--server]] [--member MEMBER]... [MEMBER...]",
         "Tells for each member whether it answers, with its name and published boxes. With\n"
         "--device, the members are those the device's tables list, found as the application finds\n"
         "them (--server: as the server software of that device); routes to them are set through\n"
         "velmorad when it runs. --bind gives this computer's own address, which is left out.\n"
         "--json: one object per member (address, online, name, boxes, or error).",
         &members, "velmora-cli members --device 192.168.100.1"},
        {"ls", {"-l", "--json"}, {}, "ls [-l] [--json] MEMBER[:PATH]",
         "Lists a member's folder, or its published boxes when no path is given. -l adds the kind,\n"
         "the size in bytes and the modification time. Names are escaped on a terminal as ls escapes\n"
         "them (\\n, \\t, \\xNN, \\u{NNNN}); elsewhere a line break, tab or backslash is (\\n, \\t, \\\\).\n"
         "--json: one object per entry (name, path, type, size, modified in UTC), names exact.",
         &ls, "velmora-cli ls -l 192.168.100.2:/Photos"},
        {"get", kClash, {}, "get [OPTIONS] MEMBER:PATH... LOCAL-FOLDER | MEMBER:PATH LOCAL-NAME|-",
         kCopyOptions, &get, "velmora-cli get 192.168.100.2:/Photos/2026 ~/Pictures"},
        {"put", kClash, {}, "put [OPTIONS] LOCAL-PATH... MEMBER:FOLDER | LOCAL-PATH|- MEMBER:FOLDER/NAME", kCopyOptions, &put,
         "velmora-cli put --keep-both report.pdf 192.168.100.2:/_RECVBOX"},
        {"cp", kClash, {}, "cp [OPTIONS] SOURCE... TARGET-FOLDER",
         kCopyOptions, &cp, "velmora-cli cp 192.168.100.2:/Photos/a.jpg 192.168.100.3:/Shared"},
        {"rm", {"-r"}, {}, "rm [-r] MEMBER:PATH...",
         "Removes files and empty folders of a member; -r removes folders with everything inside.", &rm,
         "velmora-cli rm -r 192.168.100.2:/Shared/old"},
        {"mv", {}, {}, "mv MEMBER:PATH NEW-NAME", "Renames an item of a member within its folder.", &mv,
         "velmora-cli mv 192.168.100.2:/Shared/draft.txt final.txt"},
        {"mkdir", {}, {}, "mkdir MEMBER:PATH...", "Makes folders on a member.", &mkdir,
         "velmora-cli mkdir 192.168.100.2:/Shared/2026"},
        {"ln", {}, {}, "ln MEMBER:PATH [MEMBER:FOLDER]",
         "Makes an alias of the item, named \"<name> のエイリアス\", in its own folder or in FOLDER\n"
         "(a free name when that one is taken). Prints the alias's path.",
         &ln, "velmora-cli ln 192.168.100.2:/Shared/report.pdf"},
        {"find", {"--all", "--json"}, {"--member", "--device", "--timeout"},
         "find [--json] MEMBER:PATH TEXT | find --all [--json] [--device ADDRESS[:PORT]] [--member MEMBER]... [--timeout S] TEXT",
         "Searches below a member's folder; prints what matches, names escaped as ls does.\n"
         "--json: one object per match (member, path, type).\n"
         "With --all: searches every member named with --member and every member the device at\n"
         "--device knows of (found as 'members --device' finds them), all at once, and prints each hit\n"
         "as MEMBER:PATH as its member's answer brings it (a folder ends in \"/\"); with --json one\n"
         "object per hit (member, path, type, name, folder, size, modified) as it comes, then one per\n"
         "member (member, name, state: done, failed, silent, timeout or cancelled; found; error).\n"
         "--timeout S: how long one member may take (default 60). Exit status 0 when every member\n"
         "answered, 1 when one did not (named on standard error).",
         &find, "velmora-cli find --all --device 192.168.100.1 invoice"},
        {"info", {"-h", "--json"}, {}, "info [-h] [--json] MEMBER",
         "Shows the member's information; -h gives the disk sizes in KiB, MiB, GiB (1024-based).\n"
         "--json: one object, sizes in bytes.",
         &info,
         "velmora-cli info -h 192.168.100.2"},
        {"df", {"-h", "--json"}, {}, "df [-h] [--json] MEMBER",
         "Shows the member's disk capacity, used and free space in bytes; -h in KiB, MiB, GiB\n"
         "(1024-based). --json: one object, in bytes.",
         &df,
         "velmora-cli df -h 192.168.100.2"},
        {"chat", {}, {"--from-id", "--from-name", "--data", "--retry"},
         "chat [--from-id ID] [--from-name NAME] [--data FOLDER] [--retry N] MEMBER... TEXT",
         "Sends one chat message to the members named, one conversation with all of them, every\n"
         "copy at once. A member that does not confirm it within the wait is tried again up to N\n"
         "times (--retry, default 0); exit status 1 names those that never got it. With --data the\n"
         "sender is the user of that store (unless --from-id/--from-name say otherwise) and the\n"
         "message is kept there once every member has it.",
         &chat, "velmora-cli chat --retry 1 192.168.100.2 192.168.100.3 \"lunch at noon?\""},
        {"multicast", {"--progress", "--no-progress"}, {"--from-id", "--from-name", "--data"},
         "multicast [--from-id ID] [--from-name NAME] [--data FOLDER] MEMBER... FILE...",
         "Copies files into the receive-only box of every member named, all members at once (a free\n"
         "name for a clash), then tells each member so in a chat message. Members without server\n"
         "software have no receive-only box and are left out. With --data the notices delivered are\n"
         "kept in that store, as the sender's own copy. Each line of the report names its member.",
         &multicast, "velmora-cli multicast 192.168.100.2 192.168.100.3 agenda.pdf slides.pdf"},
        {"messages", {"--pending", "--json"}, {"--data", "--day"},
         "messages [--json] [--data FOLDER] [CHATKEY [--day YYYYMMDD] | --pending]",
         "Reads a member's own chat store (--data as for serve; else the user's data folder). Without\n"
         "a key: one line per conversation, latest first: key, time of its latest message, the other\n"
         "members' names. With a key: that conversation's messages day by day (\"== yyyy/MM/dd\"\n"
         "lines), each as time, sender id, sender name and text, sorted by time; --day: one day.\n"
         "Control characters in what members wrote are shown escaped (\\n, \\xNN).\n"
         "--pending: what this user sent that has not reached every member yet, one line per member\n"
         "(and per file of a multicast): since when, member id, member name, what (the message's\n"
         "text, a file, or \"notice\"), state (waiting or failed) and the member's refusal.\n"
         "--json: one object per conversation (key, time, members), message (day, time, sender_id,\n"
         "sender_name, text) or pending delivery (since, member_id, member_name, item, state,\n"
         "error), texts exact.",
         &messages, "velmora-cli messages --data ~/.local/share/com.velmora.Velmora"},
    };
    return commands;
}
