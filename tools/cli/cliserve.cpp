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

#include <csignal>

namespace {

// Makes this process the server software over a folder standing for the
// device's volume: the drive path, the receive-only box, the catalogue.
void becomeServer(const QString &drive)
{
    auto device = std::make_shared<TQDeviceInfo>();
    device->setMountPath(drive);
    TQGlobalData *global = TQGlobalData::sharedManager();
    global->setDeviceInfo(device);
    global->setSoftType(0);
    // Peers learn this member's address from its member information.
    if (TQConfig::bindAddress() != QStringLiteral("0.0.0.0"))
        global->setListenIp(TQConfig::bindAddress());
    QDir().mkpath(drive + QStringLiteral("/_RECVBOX"));
    global->setRecvBoxPath(drive + QStringLiteral("/_RECVBOX"));
    setZuvoDrivePath(drive);
    const QString system = drive + QStringLiteral("/Velmora System");
    QDir().mkpath(system);
    TQBoxOrderManager::sharedManager()->initialize(system + QStringLiteral("/BoxOrder.velmora"));
    TQBoxManager::sharedManager()->initialize(system + QStringLiteral("/Box.xml"));
}

} // namespace

int TQCliCommands::serve(const TQCliArgs &args)
{
    const QString bind = args.value(QStringLiteral("--bind"));
    const QString drive = args.value(QStringLiteral("--drive"));
    if (bind.isEmpty() || drive.isEmpty() || !args.positional.isEmpty()) {
        TQCli::err(QStringLiteral("velmora-cli serve: needs --bind ADDRESS and --drive FOLDER (see --help)"));
        return TQCli::Usage;
    }
    if (!QFileInfo(drive).isDir()) {
        TQCli::err(QStringLiteral("velmora-cli serve: %1 is not a folder").arg(drive));
        return TQCli::Failed;
    }
    bool ok = true;
    const int port = args.value(QStringLiteral("--port"), QString::number(TQConfig::sharingPort())).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        TQCli::err(QStringLiteral("velmora-cli serve: bad port"));
        return TQCli::Usage;
    }
    TQLog::setVerbose(true);
    // The user's settings and chat messages live in a store of their own:
    // --data, or the user's data folder.
    if (args.values.contains(QStringLiteral("--data")))
        TQConfig::set(TQConfig::DataDir, args.value(QStringLiteral("--data")));
    if (args.values.contains(QStringLiteral("--user-id")) || args.values.contains(QStringLiteral("--user-name"))) {
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        if (args.values.contains(QStringLiteral("--user-id")))
            TQUserSetting::setUserId(args.value(QStringLiteral("--user-id")));
        if (args.values.contains(QStringLiteral("--user-name")))
            TQUserSetting::setUserName(args.value(QStringLiteral("--user-name")));
    }
    TQConfig::set(TQConfig::BindAddress, bind);
    becomeServer(QDir(drive).absolutePath());

    // The signals are taken in turn by this thread alone, after the server's
    // thread has started with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    TQServer server;
    try {
        server.startWithPort(port);
    } catch (const TQException &e) {
        TQCli::err(QStringLiteral("velmora-cli serve: %1 (%2:%3)").arg(e.reason(), bind).arg(port));
        return TQCli::Failed;
    }
    TQConfig::set(TQConfig::SharingPort, QString::number(server.port()));
    TQCli::out(QStringLiteral("listening %1 %2").arg(bind).arg(server.port()));
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    TQCli::err(QStringLiteral("velmora-cli serve: stopped"));
    return TQCli::Ok;
}
