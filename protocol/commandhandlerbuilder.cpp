/*
 * Turns the first packet of a connection into the handler object that will serve it. The header is
 * checked, its type byte is looked up in a constant table of factories, and the chosen factory
 * builds the handler with the peer's address. A replaceable test factory takes part in the choice
 * before the table does; it is the only mutable state here and is guarded by a mutex. The caller
 * owns the returned handler and must expect null.
 */
#include "protocol/commandhandlerbuilder.h"

#include "core/log.h"
#include "protocol/packet.h"
// File commands.
#include "protocol/commands/checkfileexist.h"
#include "protocol/commands/createfile.h"
#include "protocol/commands/createlink.h"
#include "protocol/commands/deletefile.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getfilelistforcopy.h"
#include "protocol/commands/getfileproperty.h"
#include "protocol/commands/getfiletype.h"
#include "protocol/commands/getlinkinfo.h"
#include "protocol/commands/lockfile.h"
#include "protocol/commands/putfile.h"
#include "protocol/commands/renamefile.h"
#include "protocol/commands/searchfile.h"
// Member, device-state and message commands.
#include "protocol/commands/getdiskcapacity.h"
#include "protocol/commands/getfilesystem.h"
#include "protocol/commands/getmemberinfo.h"
#include "protocol/commands/getzuvomodechangetime.h"
#include "protocol/commands/sendchatmsg.h"

#include <QMutex>
#include <array>

namespace {

using Factory = std::unique_ptr<TQCommandHandlerBase> (*)(const QString &fromIP);

// Gives every handler class the same function signature, so that plain pointers to the instances
// fit in one table. Handler must derive from TQCommandHandlerBase and be constructible from the
// address.
template<class Handler>
std::unique_ptr<TQCommandHandlerBase> make(const QString &fromIP)
{
    return std::make_unique<Handler>(fromIP);
}

struct Entry
{
    quint8 type;
    const char *logText;
    Factory factory; // null: not served (yet); answered as an unknown command
};

// One line per command type. A type is served once its handler's factory
// (make<TQ...Handler>) stands here; until then it is an unknown command and
// its text is not logged.
const std::array<Entry, 19> catalogue{{
    {1, "COMMAND_GETFILE received.", make<TQGetFileHandler>},
    {2, "COMMAND_PUTFILE received.", make<TQPutFileHandler>},
    {3, "COMMAND_GETFILELIST received.", make<TQGetFileListHandler>},
    {4, "COMMAND_GETFILEPROPERTY received.", make<TQGetFilePropertyHandler>},
    {5, "COMMAND_GETFILELIST_FORCOPY received.", make<TQGetFileListForCopyHandler>},
    {6, "COMMAND_CREATEFILE received.", make<TQCreateFileHandler>},
    {7, "COMMAND_CHECKFILEEXIST received.", make<TQCheckFileExistHandler>},
    {8, "COMMAND_DELETEFILE received.", make<TQDeleteFileHandler>},
    {9, "COMMAND_RENAMEFILE received.", make<TQRenameFileHandler>},
    {10, "COMMAND_GETFILETYPE received.", make<TQGetFileTypeHandler>},
    {11, "COMMAND_SEACHERFILE received.", make<TQSearchFileHandler>},
    {12, "COMMAND_CREATELINK received.", make<TQCreateLinkHandler>},
    {13, "COMMAND_GETMEMBERINFO received.", make<TQGetMemberInfoHandler>},
    {14, "COMMAND_SENDCHATMSG received.", make<TQSendChatMsgHandler>},
    {15, "COMMAND_GETLINKINFO received.", make<TQGetLinkInfoHandler>},
    {16, "COMMAND_LOCKFILE received.", make<TQLockFileHandler>},
    {17, "COMMAND_GETZUVOMODECHANGE received.", make<TQGetZuvoModeChangeTimeHandler>},
    {18, "COMMAND_GETFILESYSTEM received.", make<TQGetFileSystemHandler>},
    {19, "COMMAND_GETDISKCAPACITY received.", make<TQGetDiskCapacityHandler>},
}};

// Linear search by the type field, so the order of the rows does not matter. The pointer refers to
// static storage and stays valid; types 0 and 20, for example, give null.
const Entry *entryFor(quint8 type)
{
    for (const Entry &e : catalogue)
        if (e.type == type)
            return &e;
    return nullptr;
}

QMutex testFactoryLock;
TQCommandHandlerBuilder::TestFactory testFactory;

std::unique_ptr<TQCommandHandlerBase> fromTestFactory(quint8 type, const QString &ip)
{
    // Held while the factory runs, so it cannot be replaced in mid-call. QMutex is not recursive
    // here: a factory that calls createHandler or setTestFactory would deadlock.
    QMutexLocker locker(&testFactoryLock);
    return testFactory ? testFactory(type, ip) : nullptr;
}

} // namespace

std::unique_ptr<TQCommandHandlerBase> TQCommandHandlerBuilder::createHandler(const QByteArray &data,
                                                                             const QString &ipAddress)
{
    // The size is tested first, so the flag bytes are read only from a complete header. The casts
    // matter where char is signed: a byte of 0x80 would otherwise compare as -128.
    if (data.size() < TQPacket::HeaderSize || quint8(data[0]) != TQPacket::Flag1
        || quint8(data[1]) != TQPacket::Flag2)
        return nullptr;
    const auto type = quint8(data[2]);
    const Entry *entry = entryFor(type);
    std::unique_ptr<TQCommandHandlerBase> handler = fromTestFactory(type, ipAddress);
    // Also reached when a test factory is set but declines the type by returning null.
    if (!handler && entry && entry->factory)
        handler = entry->factory(ipAddress);
    if (!handler) {
        TQLog::error(QStringLiteral("unknown command received.cmd:%1").arg(type));
        return nullptr;
    }
    // A test factory may serve a type outside the table, such as 20; there is then no text to log.
    if (entry)
        TQLog::debug(QString::fromLatin1(entry->logText));
    return handler;
}

void TQCommandHandlerBuilder::setTestFactory(TestFactory factory)
{
    QMutexLocker locker(&testFactoryLock);
    testFactory = std::move(factory);
}
