#include "tools/cli/clicommands.h"

#include <QCoreApplication>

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

#include "core/printable.h"
#include "members/copyjobmember.h"
#include "protocol/commands/renamefile.h"
#include "protocol/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <optional>
#include <unistd.h>

namespace {

using TQCli::err;


// Set in the signal handler and read once the copying has been waited for, hence atomic. Nothing
// sets it back, so after a Ctrl-C every later check in this run sees it.
std::atomic<bool> interrupted{false};

// Runs in signal context, so it only raises the flag and passes the request on through a static
// call; it has no view or job at hand to speak to.
void onInterrupt(int)
{
    interrupted = true;
    TQCliCopyView::requestCancel();
}

// The first Ctrl-C cancels the copy at its next check; a second one ends
// the program at once.
void catchInterrupt()
{
    TQCliCopyView::installSignalHandlers();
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
        err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: --replace と --keep-both は同時に使えません").arg(command));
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
            err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: --skip は --replace や --keep-both と同時に使えません").arg(command));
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
    bool fromStdin = false; // put - MEMBER:FOLDER/NAME
    bool toStdout = false;  // get MEMBER:PATH -
};

// How a copy shows its progress: a bar on a terminal (or --progress),
// lines on a pipe, only the items with --no-progress, nothing with -q.
TQCliCopyView::Output outputFor(const TQCliArgs &args)
{
    // The order sets the precedence: quiet beats --no-progress, which beats --progress. The
    // terminal test looks at stderr, so redirecting stdout alone does not turn the bar off.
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

// Where the copy of a single source is put under a new name: it lands in a
// staging folder first (or under its own name beside the target), then
// moves to its name.
struct Renamed
{
    QString stagedAs; // the copy's path as the job writes it
    QString finalPath;
    bool source = false; // stagedAs stands for a source (a staged upload), not the copy
};

int runJob(const Request &request, const TQFileSystemItemList &items, const QString &fromIP,
           const QString &toDir, const std::optional<Renamed> &renamed = std::nullopt)
{
    const TQFileSystemItemList left =
        TQCopyJob::filterItems(items, fromIP, toDir, request.target.member, request.move);
    if (left.isEmpty())
        return TQCli::Ok; // a move onto itself: nothing to do
    TQCliCopyView view(toDir, request.policy, request.interactive, request.output);
    if (renamed && renamed->source)
        view.setSourceShown(renamed->stagedAs, renamed->finalPath);
    else if (renamed)
        view.setRenamed(renamed->stagedAs, renamed->finalPath);
    view.setItemsOnStderr(request.toStdout);
    view.setMove(request.move);
    TQCopyJob job(left, fromIP, toDir, request.target.member, request.move, &view);
    view.setJob(&job);
    job.start();
    const int result = job.wait();
    if (interrupted)
        return TQCli::Interrupted;
    return result == TQCopyJob::Done ? int(TQCli::Ok) : int(TQCli::Failed);
}

// A staging folder made for one copy, removed with what it holds.
struct Staging
{
    QString path;
    bool make(const QString &parent)
    {
        QByteArray tmpl = QFile::encodeName(parent + QStringLiteral("/.velmora-cli-XXXXXX"));
        if (!::mkdtemp(tmpl.data()))
            return false;
        path = QFile::decodeName(tmpl);
        return true;
    }
    ~Staging()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joinPath(const QString &folder, const QString &name)
{
    return (folder.endsWith(u'/') ? folder : folder + u'/') + name;
}

// A name another member listed, fit to be one component of a path.
bool isComponent(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(0));
}

bool hasGlob(const QString &component)
{
    return component.contains(u'*') || component.contains(u'?') || component.contains(u'[');
}

// The listings a remote pattern may cost before it is given up.
constexpr int kGlobListings = 4096;

// A member path with wildcards (*, ?, [...] in any component, matched with
// fnmatch against the member's listing one component at a time; a name
// that equals the component as written matches too) as the paths it names,
// sorted. Empty with the reason in error when nothing matches.
QStringList expandRemote(const TQCliLocation &where, QString &error)
{
    const QStringList components = where.path.split(u'/', Qt::SkipEmptyParts);
    QStringList paths{QStringLiteral("")};
    int listings = 0;
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components[i];
        if (!hasGlob(component)) {
            for (QString &p : paths)
                p += u'/' + component;
            continue;
        }
        const QByteArray pattern = component.toUtf8();
        QStringList next;
        for (const QString &folder : paths) {
            if (++listings > kGlobListings) {
                error = QCoreApplication::translate("velmora-cli", "%1：このパターンには %2 回を超える一覧の取得が要ります").arg(where.text()).arg(kGlobListings);
                return {};
            }
            TQMemberCopyEndpoint member(where.member);
            TQFileSystemItemList entries;
            if (member.list(folder.isEmpty() ? QStringLiteral("/") : folder, entries) != 0)
                continue;
            for (const auto &e : entries) {
                const QString name = e->relativePath();
                if (!isComponent(name))
                    continue;
                // A folder is needed where more components follow.
                if (i + 1 < components.size() && !e->isDir())
                    continue;
                if (name == component
                    || ::fnmatch(pattern.constData(), name.toUtf8().constData(), FNM_NOESCAPE | FNM_PERIOD) == 0)
                    next << folder + u'/' + name;
            }
        }
        paths = next;
        if (paths.isEmpty())
            break;
    }
    paths.sort();
    paths.removeDuplicates();
    if (paths.isEmpty())
        error = QCoreApplication::translate("velmora-cli", "%1：当てはまるものがありません").arg(tqPrintableLine(where.text()));
    return paths;
}

// Copies standard input to a new file; false with the reason.
bool spoolStdin(const QString &path, QString &error)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = out.errorString();
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR) {
            if (interrupted)
                return false;
            continue;
        }
        if (n < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (n == 0)
            return true;
        if (out.write(buffer.constData(), n) != n) {
            error = out.errorString();
            return false;
        }
    }
}

// Writes a file to standard output; false with the reason.
bool catToStdout(const QString &path, QString &error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    std::fflush(stdout);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            error = in.errorString();
            return false;
        }
        if (n == 0)
            return true;
        for (qint64 done = 0; done < n;) {
            const ssize_t w = ::write(STDOUT_FILENO, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            done += w;
        }
    }
}

// A local file under another name in a staging folder: a hard link when
// the file system allows one, else a copy.
bool stageLocalFile(const QString &source, const QString &staged, QString &error)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(staged).constData()) == 0)
        return true;
    if (QFile::copy(source, staged))
        return true;
    error = QCoreApplication::translate("velmora-cli", "%1 を読めませんでした").arg(source);
    return false;
}

// The one source copied to a target name that does not exist yet (as cp
// and scp do), or a file to or from standard input and output.
int copyToName(const Request &request, const TQFileSystemItemPtr &source, const TQCliLocation &from,
               const QString &targetPath)
{
    const QString newName = targetPath.mid(targetPath.lastIndexOf(u'/') + 1);
    const QString parent = parentOf(targetPath);
    const QString fromIP = from.member;
    if (!request.target.isMember()) {
        // To this computer: staged in the target's own folder (one file
        // system, so the last step is a rename), or in the temporary
        // folder for standard output.
        Staging staging;
        if (!staging.make(request.toStdout ? QDir::tempPath() : parent)) {
            err(QStringLiteral("velmora-cli %1: %2: %3").arg(request.command, parent, QString::fromLocal8Bit(std::strerror(errno))));
            return TQCli::Failed;
        }
        const QString staged = joinPath(staging.path, source->relativePath());
        const int result = runJob(request, {source}, fromIP, staging.path,
                                  Renamed{staged, request.toStdout ? QStringLiteral("-") : targetPath});
        if (result != TQCli::Ok)
            return result;
        const QStringList landed = QDir(staging.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (landed.size() != 1)
            return TQCli::Failed;
        const QString copied = joinPath(staging.path, landed.first());
        QString error;
        if (request.toStdout) {
            if (!catToStdout(copied, error)) {
                err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: 標準出力：%2").arg(request.command, error));
                return TQCli::Failed;
            }
            return TQCli::Ok;
        }
        if (::renameat2(AT_FDCWD, QFile::encodeName(copied).constData(), AT_FDCWD,
                        QFile::encodeName(targetPath).constData(), RENAME_NOREPLACE) != 0) {
            err(QStringLiteral("velmora-cli %1: %2: %3").arg(request.command, targetPath, QString::fromLocal8Bit(std::strerror(errno))));
            return TQCli::Failed;
        }
        return TQCli::Ok;
    }
    // To a member. A local file (or standard input) goes through a local
    // staging folder that holds it under the new name, so that it arrives
    // as every upload does: a part file renamed in at the end.
    if (request.fromStdin || (!from.isMember() && !source->isDir())) {
        Staging staging;
        QString error;
        const QString besideSource = request.fromStdin ? QString() : parentOf(source->fullPath());
        if ((besideSource.isEmpty() || !staging.make(besideSource)) && !staging.make(QDir::tempPath())) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: 一時フォルダーを作れません：%2").arg(request.command, QString::fromLocal8Bit(std::strerror(errno))));
            return TQCli::Failed;
        }
        const QString staged = joinPath(staging.path, newName);
        if (request.fromStdin ? !spoolStdin(staged, error) : !stageLocalFile(source->fullPath(), staged, error)) {
            if (interrupted)
                return TQCli::Interrupted;
            err(QStringLiteral("velmora-cli %1: %2").arg(request.command, request.fromStdin ? QCoreApplication::translate("velmora-cli", "標準入力：") + error : error));
            return TQCli::Failed;
        }
        Request upload = request;
        upload.move = false; // the staged copy is not the source
        const int result = runJob(upload, {TQFileSystemItem::create(staged)}, QString(), parent,
                                  Renamed{staged, request.fromStdin ? QStringLiteral("-") : source->fullPath(), true});
        if (result == TQCli::Ok && request.move && !request.fromStdin && !QFile::remove(source->fullPath())) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: %2 はコピーしましたが、削除できませんでした").arg(request.command, source->fullPath()));
            return TQCli::Failed;
        }
        return result;
    }
    // A folder, or an item of another member, is copied under its own name
    // beside the target, then renamed there; its own name must be free in
    // that folder.
    const QString staged = joinPath(parent, source->relativePath());
    int code = 0;
    TQCliLocation stagedAt = request.target;
    stagedAt.path = staged;
    if (TQCliMember::item(stagedAt, code) || code != TQError::NotFound) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: %3 では %2 がすでに使われています。新しい名前でのコピーは、元の名前が空いているところでだけ行います").arg(request.command, tqPrintableLine(staged), request.target.member));
        return TQCli::Failed;
    }
    const int result = runJob(request, {source}, fromIP, parent, Renamed{staged, targetPath});
    if (result != TQCli::Ok)
        return result;
    TQRenameFileCommand rename;
    rename.begin(request.target.member, TQCliMember::port(), staged, newName);
    if (rename.lastError() != 0) {
        stagedAt.path = staged;
        return TQCliMember::report(stagedAt, rename.lastError());
    }
    return TQCli::Ok;
}

int copy(const Request &request)
{
    int code = 0;
    for (const TQCliLocation &l : request.sources + QList<TQCliLocation>{request.target})
        if (!l.isValid()) {
            err(QStringLiteral("velmora-cli %1: %2").arg(request.command, l.error));
            return TQCli::Failed;
        }
    // Wildcards in a member's path are matched against its listings.
    int status = TQCli::Ok;
    QList<TQCliLocation> sources;
    for (const TQCliLocation &source : request.sources) {
        if (!source.isMember() || !hasGlob(source.path)) {
            sources << source;
            continue;
        }
        QString error;
        const QStringList paths = expandRemote(source, error);
        if (paths.isEmpty()) {
            err(QStringLiteral("velmora-cli %1: %2").arg(request.command, error));
            status = TQCli::Failed;
        }
        for (const QString &p : paths) {
            TQCliLocation l = source;
            l.path = p;
            sources << l;
        }
    }
    if (sources.isEmpty() && !request.fromStdin)
        return status;
    if (request.toStdout) {
        if (sources.size() != 1) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: \"-\" で送れるのはファイルひとつです").arg(request.command));
            return TQCli::Usage;
        }
    }
    std::optional<QString> newName; // the target path when it is a name to copy to
    TQFileSystemItemPtr target;
    if (request.toStdout) {
        newName = QStringLiteral("-");
    } else {
        target = request.toReceiveBox ? receiveBox(request.target) : TQCliMember::item(request.target, code);
        if (!target && code == TQError::NotFound && !request.toReceiveBox) {
            // Not there: with one source, the name to copy to, in a folder
            // that must exist.
            TQCliLocation parent = request.target;
            parent.path = parentOf(request.target.path);
            int parentCode = 0;
            const auto folder = TQCliMember::item(parent, parentCode);
            if (!folder || !folder->isDir()) {
                err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: %2：フォルダー %3 はありません")
                        .arg(request.command, request.target.text(), parent.text()));
                return TQCli::Failed;
            }
            if (sources.size() + (request.fromStdin ? 1 : 0) != 1) {
                err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: %2：そのフォルダーはありません（新しい名前にできるのはひとつのコピー元だけです）")
                        .arg(request.command, request.target.text()));
                return TQCli::Failed;
            }
            newName = request.target.path;
        } else if (request.fromStdin && target && target->isDir()) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: %2 はフォルダーです。標準入力にはファイル名が要ります（%2/NAME）")
                    .arg(request.command, request.target.text()));
            return TQCli::Usage;
        } else if (request.fromStdin && target) {
            newName = request.target.path; // an existing file: the clash is settled as for any copy
        } else if (!target || !target->isDir()) {
            err(QStringLiteral("velmora-cli %1: %2: %3")
                    .arg(request.command, request.target.text(),
                         target ? QCoreApplication::translate("velmora-cli", "フォルダーではありません") : TQCliMember::message(code ? code : 3)));
            return TQCli::Failed;
        }
    }
    if (newName) {
        TQFileSystemItemPtr item;
        if (!request.fromStdin) {
            item = TQCliMember::item(sources.first(), code);
            if (!item) {
                err(QStringLiteral("velmora-cli %1: %2: %3")
                        .arg(request.command, tqPrintableLine(sources.first().text()), TQCliMember::message(code)));
                return TQCli::Failed;
            }
            if (request.toStdout && item->isDir()) {
                err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: %2 はフォルダーです。標準出力に出せるのはファイルだけです")
                        .arg(request.command, tqPrintableLine(sources.first().text())));
                return TQCli::Failed;
            }
        }
        catchInterrupt();
        const int result = copyToName(request, item, request.fromStdin ? TQCliLocation{} : sources.first(), *newName);
        return result == TQCli::Ok ? status : result;
    }
    // Every source is looked up before anything is copied; one that is
    // not there is named and left out, and the others are copied all the
    // same (as cp does), the exit status telling that something failed.
    QList<std::pair<QString, TQFileSystemItemList>> groups;
    for (const TQCliLocation &source : sources) {
        const auto item = TQCliMember::item(source, code);
        if (!item) {
            err(QStringLiteral("velmora-cli %1: %2: %3").arg(request.command, tqPrintableLine(source.text()), TQCliMember::message(code)));
            status = TQCli::Failed;
            continue;
        }
        if (groups.isEmpty() || groups.last().first != source.member)
            groups.append({source.member, {}});
        groups.last().second << item;
    }
    catchInterrupt();
    for (const auto &[fromIP, items] : groups) {
        const int result = runJob(request, items, fromIP, request.target.path);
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
        err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: コピー元をひとつ以上と、コピー先のフォルダーを指定してください（--help を見てください）").arg(command));
        return false;
    }
    if (!clashPolicy(command, args, request.policy))
        return false;
    for (qsizetype i = 0; i + 1 < args.positional.size(); ++i) {
        if (args.positional[i] == u"-" && command == u"put") {
            request.fromStdin = true;
            continue;
        }
        request.sources << TQCliLocation::parse(args.positional[i]);
    }
    if (request.fromStdin && !request.sources.isEmpty()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: \"-\"（標準入力）はほかのコピー元と一緒には使えません").arg(command));
        return false;
    }
    request.toStdout = args.positional.last() == u"-" && command == u"get";
    request.target = TQCliLocation::parse(args.positional.last());
    request.move = args.has(QStringLiteral("--move"));
    request.output = outputFor(args);
    // Standard input that carries the file cannot answer questions.
    request.interactive = ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO) && !request.fromStdin;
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
            err(QCoreApplication::translate("velmora-cli", "velmora-cli get: %1 は MEMBER:PATH の形ではありません").arg(s.text()));
            return TQCli::Usage;
        }
    if (request.target.isMember()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli get: コピー先はこのコンピュータのフォルダーです"));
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
            err(QCoreApplication::translate("velmora-cli", "velmora-cli put: %1 はこのコンピュータのパスではありません").arg(s.text()));
            return TQCli::Usage;
        }
    if (!request.target.isMember()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli put: コピー先は MEMBER:FOLDER の形で指定します"));
        return TQCli::Usage;
    }
    return copy(request);
}

// Unlike get and put, it does not check which side the locations are on, so local paths and
// members can be mixed freely.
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
        err(QCoreApplication::translate("velmora-cli", "velmora-cli multicast: メンバーとファイルを指定してください（--help を見てください）"));
        return TQCli::Usage;
    }
    QStringList paths;
    for (const QString &f : files) {
        const TQCliLocation l = TQCliLocation::parse(f);
        if (l.isMember() || !TQFileOperationManager::exists(l.path) || TQFileOperationManager::isDirectory(l.path)) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli multicast: %1 はこのコンピュータのファイルではありません").arg(f));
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
            err(QCoreApplication::translate("velmora-cli", "velmora-cli multicast: %1 ではサーバーソフトウェアが動いていないため、受信専用ボックスがありません").arg(names[i]));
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
                TQCli::out(QCoreApplication::translate("velmora-cli", "%1：%2 個のファイルを届け、通知を送りました")
                               .arg(shownNames[i], QString::number(paths.size())));
            break;
        case TQMulticastSender::MemberResult::NoticeFailed:
            status = TQCliMember::report(QCoreApplication::translate("velmora-cli", "%1（通知）").arg(shownNames[i]), noticeErrors.value(i),
                                         members[i]->memberIp());
            break;
        default:
            status = TQCli::Failed;
            TQCli::err(QCoreApplication::translate("velmora-cli", "%1：失敗しました").arg(shownNames[i]));
            break;
        }
    }
    return status;
}
