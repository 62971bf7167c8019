#include "protocol/commandhandlerbuilder.h"

#include "core/log.h"
#include "protocol/packet.h"
// Member and slot commands.
#include "protocol/commands/getmemberinfo.h"
#include "protocol/commands/getzuvomodechangetime.h"

#include <QMutex>
#include <array>

namespace {

using Factory = std::unique_ptr<TQCommandHandlerBase> (*)(const QString &fromIP);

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
    {1, "COMMAND_GETFILE received.", nullptr},
    {2, "COMMAND_PUTFILE received.", nullptr},
    {3, "COMMAND_GETFILELIST received.", nullptr},
    {4, "COMMAND_GETFILEPROPERTY received.", nullptr},
    {5, "COMMAND_GETFILELIST_FORCOPY received.", nullptr},
    {6, "COMMAND_CREATEFILE received.", nullptr},
    {7, "COMMAND_CHECKFILEEXIST received.", nullptr},
    {8, "COMMAND_DELETEFILE received.", nullptr},
    {9, "COMMAND_RENAMEFILE received.", nullptr},
    {10, "COMMAND_GETFILETYPE received.", nullptr},
    {11, "COMMAND_SEACHERFILE received.", nullptr},
    {12, "COMMAND_CREATELINK received.", nullptr},
    {13, "COMMAND_GETMEMBERINFO received.", make<TQGetMemberInfoHandler>},
    {14, "COMMAND_SENDCHATMSG received.", nullptr},
    {15, "COMMAND_GETLINKINFO received.", nullptr},
    {16, "COMMAND_LOCKFILE received.", nullptr},
    {17, "COMMAND_GETZUVOMODECHANGE received.", make<TQGetZuvoModeChangeTimeHandler>},
    {18, "COMMAND_GETFILESYSTEM received.", nullptr},
    {19, "COMMAND_GETDISKCAPACITY received.", nullptr},
}};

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
    QMutexLocker locker(&testFactoryLock);
    return testFactory ? testFactory(type, ip) : nullptr;
}

} // namespace

std::unique_ptr<TQCommandHandlerBase> TQCommandHandlerBuilder::createHandler(const QByteArray &data,
                                                                             const QString &ipAddress)
{
    if (data.size() < TQPacket::HeaderSize || quint8(data[0]) != TQPacket::Flag1
        || quint8(data[1]) != TQPacket::Flag2)
        return nullptr;
    const auto type = quint8(data[2]);
    const Entry *entry = entryFor(type);
    std::unique_ptr<TQCommandHandlerBase> handler = fromTestFactory(type, ipAddress);
    if (!handler && entry && entry->factory)
        handler = entry->factory(ipAddress);
    if (!handler) {
        TQLog::error(QStringLiteral("unknown command received.cmd:%1").arg(type));
        return nullptr;
    }
    if (entry)
        TQLog::info(QString::fromLatin1(entry->logText));
    return handler;
}

void TQCommandHandlerBuilder::setTestFactory(TestFactory factory)
{
    QMutexLocker locker(&testFactoryLock);
    testFactory = std::move(factory);
}
