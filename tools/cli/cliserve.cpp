/*
 * Runs a server over a local folder until a signal stops it. The checked arguments go into
 * process-wide state first (TQConfig, TQGlobalData, the shared box managers), and the server is
 * started only after that. The order matters: the bind address is stored before the drive is
 * opened, the drive is opened before boxes are published, and the stop signals are blocked before
 * the server starts. Problems found on the way are printed to standard error and become the exit
 * code. The address and port are probed with a plain socket only after the server has failed to
 * start.
 */
#include "tools/cli/clicommands.h"

#include "boxes/boxmanager.h"
#include "boxes/boxordermanager.h"
#include "members/memberfileoperations.h"
#include "core/config.h"
#include "core/deviceinfo.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "protocol/server.h"
#include "tools/cli/cli.h"

#include <QDir>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>

// Makes this process the server software over a folder standing for the
// device's volume: the drive path, the receive-only box, the catalogue.
void TQCliCommands::openDrive(const QString &drive)
{
    // The device's mount path is set before the device is handed to the global data, so nobody
    // sees it there without a path.
    auto device = std::make_shared<TQDeviceInfo>();
    device->setMountPath(drive);
    TQGlobalData *global = TQGlobalData::sharedManager();
    global->setDeviceInfo(device);
    global->setSoftType(TQSoftType::Server);
    // Peers learn this member's address from its member information.
    if (TQConfig::bindAddress() != QStringLiteral("0.0.0.0"))
        global->setListenIp(TQConfig::bindAddress());
    QDir().mkpath(drive + QStringLiteral("/_RECVBOX"));
    global->setRecvBoxPath(drive + QStringLiteral("/_RECVBOX"));
    // publishBox() builds folder paths from this value, so it has to be set before any box is
    // published.
    setZuvoDrivePath(drive);
    const QString system = drive + QStringLiteral("/Velmora System");
    QDir().mkpath(system);
    TQBoxOrderManager::sharedManager()->initialize(system + QStringLiteral("/BoxOrder.velmora"));
    TQBoxManager::sharedManager()->initialize(system + QStringLiteral("/Box.xml"));
}

namespace {

// Why the address and port cannot be listened on, found by trying.
QString bindProblem(const QString &address, int port)
{
    // Repeats the server's bind and listen on a throwaway socket and turns the errno into a
    // message. An empty result means that this attempt succeeded, for example because the port was
    // freed in the meantime, so the caller needs another explanation to fall back on.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The cast loses nothing, since serve() has already limited the port to 0 to 65535.
    addr.sin_port = htons(quint16(port));
    // inet_pton() takes numeric dotted addresses only: a host name such as "localhost" gives 0 and
    // ends here.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1)
        return QCoreApplication::translate("velmora-cli", "%1 は IPv4 のアドレスではありません").arg(address);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // listen() is tried as well as bind(), and is skipped when bind() has failed, so errno still
    // belongs to the call that went wrong.
    const int rc = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 ? ::listen(fd, 1) : -1;
    // Saved before close(), which may overwrite errno.
    const int error = rc == 0 ? 0 : errno;
    ::close(fd);
    switch (error) {
    case 0:
        return {};
    case EADDRINUSE:
        return QCoreApplication::translate("velmora-cli", "ポートが使われています（ほかのメンバーかプログラムが待ち受けています）");
    case EADDRNOTAVAIL:
        return QCoreApplication::translate("velmora-cli", "%1 はこのコンピュータのアドレスではありません").arg(address);
    case EACCES:
        return QCoreApplication::translate("velmora-cli", "1024 より小さいポートには特権が要ります");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

// Returns the reason a name can't be used, or an empty string when it can. The name becomes one
// folder directly under the drive, so separators and the two dot names are refused: "a/b" or ".."
// would lead to some other folder. The test for a leading dot comes after the one for "." and
// "..", which get their own message.
QString TQCliCommands::boxNameProblem(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QCoreApplication::translate("velmora-cli", "\"%1\" はボックスの名前になりません").arg(name);
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return QCoreApplication::translate("velmora-cli", "ボックスの名前はフォルダー名ひとつで、\"/\" も \"\\\" も含みません");
    if (name.startsWith(u'.'))
        return QCoreApplication::translate("velmora-cli", "ボックスの名前は \".\" で始まりません（そうしたフォルダーは隠されます）");
    if (const QString unusable = TQBoxInfo::unusableCharacters(name); !unusable.isEmpty())
        return QCoreApplication::translate("velmora-cli", "ボックスの名前に %1 は使えません（ボックスの一覧やほかのメンバーが扱えません）")
            .arg(unusable);
    // The first name is the folder in which openDrive() keeps the box order and the box list.
    if (name == QLatin1String("Velmora System") || name == TQBoxInfo::recvBoxName())
        return QCoreApplication::translate("velmora-cli", "\"%1\" はこのソフトウェア自身のフォルダーです").arg(name);
    return {};
}

// Publishes a box, making or adopting its folder first.
bool TQCliCommands::publishBox(const QString &name, QString &error)
{
    error = boxNameProblem(name);
    if (!error.isEmpty())
        return false;
    TQBoxManager *boxes = TQBoxManager::sharedManager();
    // Three cases, tried in order: a box already in the list is only switched to published; a
    // folder that exists but isn't listed is adopted with its contents; otherwise a new box is
    // created. Testing the folder first would send listed boxes down the adopting path.
    const bool ok = boxes->searchBox(name) ? boxes->changePublish(name, true)
                    : QFileInfo(zuvoDrivePath() + u'/' + name).isDir() ? boxes->adoptFolder(name, true)
                                                                        : boxes->createBox(name, true);
    if (!ok)
        error = QCoreApplication::translate("velmora-cli", "ボックス %1 を公開できませんでした（ログを見てください）").arg(name);
    return ok;
}

// Blocks until SIGINT or SIGTERM and then returns Ok. Arguments that are missing or out of range
// give Usage; a drive that isn't a folder, a box that can't be published or a server that can't
// start gives Failed.
int TQCliCommands::serve(const TQCliArgs &args)
{
    const QString bind = args.value(QStringLiteral("--bind"));
    const QString drive = args.value(QStringLiteral("--drive"));
    if (bind.isEmpty() || drive.isEmpty() || !args.positional.isEmpty()) {
        TQCli::err(QCoreApplication::translate("velmora-cli", "velmora-cli serve: --bind ADDRESS と --drive FOLDER を指定してください（--help を見てください）"));
        return TQCli::Usage;
    }
    if (!QFileInfo(drive).isDir()) {
        TQCli::err(QCoreApplication::translate("velmora-cli", "velmora-cli serve: %1 はフォルダーではありません").arg(drive));
        return TQCli::Failed;
    }
    bool ok = true;
    // Without --port the configured sharing port is used. 0 passes the check too, which is why the
    // port is read back from the server once it runs.
    const int port = args.value(QStringLiteral("--port"), QString::number(TQConfig::sharingPort())).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        TQCli::err(QCoreApplication::translate("velmora-cli", "velmora-cli serve: ポートが正しくありません"));
        return TQCli::Usage;
    }
    // Start, stop and errors on standard error; each request only with --verbose.
    if (TQLog::stderrLevel() > TQLog::Info)
        TQLog::setStderrLevel(TQLog::Info);
    // The user's settings and chat messages live in a store of their own:
    // --data, or the user's data folder.
    if (args.values.contains(QStringLiteral("--data")))
        TQConfig::set(TQConfig::DataDir, args.value(QStringLiteral("--data")));
    // Checked before anything is written to the store, so a bad colour leaves the saved user id
    // and name untouched. The later toInt() can then do without a check.
    if (args.values.contains(QStringLiteral("--color"))) {
        const int color = args.value(QStringLiteral("--color")).toInt(&ok);
        if (!ok || color < 0 || color > 6) {
            TQCli::err(QCoreApplication::translate("velmora-cli", "velmora-cli serve: --color には 0 から 6 を指定します"));
            return TQCli::Usage;
        }
    }
    if (args.values.contains(QStringLiteral("--user-id")) || args.values.contains(QStringLiteral("--user-name"))
        || args.values.contains(QStringLiteral("--color"))) {
        // The store is opened only when one of the three user options is given, and after --data
        // has been applied, since that decides where the store lives.
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        if (args.values.contains(QStringLiteral("--user-id")))
            TQUserSetting::setUserId(args.value(QStringLiteral("--user-id")));
        if (args.values.contains(QStringLiteral("--user-name")))
            TQUserSetting::setUserName(args.value(QStringLiteral("--user-name")));
        if (args.values.contains(QStringLiteral("--color")))
            TQUserSetting::setColorIndex(args.value(QStringLiteral("--color")).toInt());
    }
    // openDrive() reads this address to set the listen address, so the two calls can't be swapped.
    TQConfig::set(TQConfig::BindAddress, bind);
    // Made absolute so that the paths derived from it don't depend on the working directory.
    openDrive(QDir(drive).absolutePath());
    // --publish can be given several times. The first failure ends the command, and boxes
    // published before it are not taken back.
    for (const QString &box : args.values.value(QStringLiteral("--publish"))) {
        QString error;
        if (!publishBox(box, error)) {
            TQCli::err(QStringLiteral("velmora-cli serve: --publish %1: %2").arg(box, error));
            return TQCli::Failed;
        }
    }

    // The signals are taken in turn by this thread alone, after the server's
    // thread has started with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the signal mask of the thread that creates them, so blocking has to come
    // before the server starts. A signal that arrives before sigwait() stays pending and is picked
    // up there, instead of killing the process halfway.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    TQServer server;
    try {
        server.startWithPort(port);
    } catch (const TQException &e) {
        // The reason the window shows guesses at another user; the line
        // here says what the system answered.
        const QString cause = bindProblem(bind, port);
        TQCli::err(QCoreApplication::translate("velmora-cli", "velmora-cli serve: %1:%2 で待ち受けられません：%3")
                       .arg(bind, QString::number(port),
                            cause.isEmpty() ? QString(e.reason()).replace(u'\n', u' ') : cause));
        return TQCli::Failed;
    }
    // Stored after the start, because only then is the real port known when 0 was asked for.
    TQConfig::set(TQConfig::SharingPort, QString::number(server.port()));
    // Printed once the server has started, so a script can wait for this line and take the port
    // from it.
    TQCli::out(QStringLiteral("listening %1 %2").arg(bind, QString::number(server.port())));
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    TQCli::err(QCoreApplication::translate("velmora-cli", "velmora-cli serve: 止まりました"));
    return TQCli::Ok;
}
