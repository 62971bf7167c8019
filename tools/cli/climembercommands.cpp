#include "tools/cli/clicommands.h"

#include "core/misc.h"
#include "core/memberinfo.h"
#include "protocol/commands/getdiskcapacity.h"
#include "protocol/commands/getmemberinfo.h"
#include "protocol/commands/sendchatmsg.h"
#include "protocol/errors.h"
#include "tools/cli/cli.h"
#include "tools/cli/climember.h"
#include "tools/cli/clilocation.h"
#include "tools/cli/clichat.h"

#include <QDateTime>

namespace {

using TQCli::err;
using TQCli::out;

bool oneMember(const QString &command, const TQCliArgs &args, QString &address)
{
    if (args.positional.size() != 1 || !TQCliLocation::isAddress(args.positional.first())) {
        err(QStringLiteral("velmora-cli %1: needs one member address (see --help)").arg(command));
        return false;
    }
    address = args.positional.first();
    return true;
}

} // namespace

std::shared_ptr<TQMemberInfo> TQCliChat::memberInfo(const QString &address, int &code)
{
    TQGetMemberInfoCommand command;
    command.begin(address, TQCliMember::port());
    command.waitForEnd();
    code = command.lastError();
    auto info = command.memberInfo();
    if (code == 0 && !info)
        code = TQError::Failed;
    return code == 0 ? info : nullptr;
}

int TQCliChat::send(const QString &address, const QString &text, const QString &fromId, const QString &fromName)
{
    int code = 0;
    const auto to = memberInfo(address, code);
    if (!to)
        return code;
    TQSendChatMsgCommand command;
    const QString sent = QString::number(TQMisc::toWinFileTime(QDateTime::currentDateTime()));
    command.begin(address, TQCliMember::port(), fromId, fromName, QString(), to->memberId(), to->memberName(),
                  address, sent, text, to->memberId());
    command.waitForEnd();
    return command.lastError();
}

QString TQCliChat::fromId(const TQCliArgs &args)
{
    return args.value(QStringLiteral("--from-id"), QStringLiteral("velmora-cli"));
}

QString TQCliChat::fromName(const TQCliArgs &args)
{
    return args.value(QStringLiteral("--from-name"), qEnvironmentVariable("USER", QStringLiteral("velmora-cli")));
}

int TQCliCommands::info(const TQCliArgs &args)
{
    QString address;
    if (!oneMember(QStringLiteral("info"), args, address))
        return TQCli::Usage;
    int code = 0;
    const auto m = TQCliChat::memberInfo(address, code);
    if (!m)
        return TQCliMember::report(address, code);
    out(QStringLiteral("id\t%1").arg(m->memberId()));
    out(QStringLiteral("name\t%1").arg(m->memberName()));
    out(QStringLiteral("address\t%1").arg(address));
    out(QStringLiteral("software\t%1").arg(m->softType() == 0   ? QStringLiteral("server")
                                           : m->softType() == 1 ? QStringLiteral("client")
                                                                : QStringLiteral("mobile")));
    out(QStringLiteral("disk total\t%1").arg(m->diskTotalSize()));
    out(QStringLiteral("disk free\t%1").arg(m->diskFreeSize()));
    out(QStringLiteral("signal\t%1").arg(m->signalScale()));
    out(QStringLiteral("receive box\t%1").arg(m->dataRecvPath()));
    return TQCli::Ok;
}

int TQCliCommands::df(const TQCliArgs &args)
{
    QString address;
    if (!oneMember(QStringLiteral("df"), args, address))
        return TQCli::Usage;
    TQGetDiskCapacityCommand command;
    command.begin(address, TQCliMember::port(), QStringLiteral("\\"));
    command.waitForEnd();
    if (command.lastError() != 0)
        return TQCliMember::report(address, command.lastError());
    const quint64 total = command.totalSize();
    const quint64 free = command.freeSize();
    out(QStringLiteral("total %1\tused %2\tfree %3").arg(total).arg(total - qMin(total, free)).arg(free));
    return TQCli::Ok;
}

int TQCliCommands::chat(const TQCliArgs &args)
{
    QStringList members = args.positional;
    if (members.size() < 2) {
        err(QStringLiteral("velmora-cli chat: needs members and a text (see --help)"));
        return TQCli::Usage;
    }
    const QString text = members.takeLast();
    for (const QString &m : members)
        if (!TQCliLocation::isAddress(m)) {
            err(QStringLiteral("velmora-cli chat: %1 is not a member address").arg(m));
            return TQCli::Usage;
        }
    int status = TQCli::Ok;
    for (const QString &m : members)
        if (const int code = TQCliChat::send(m, text, TQCliChat::fromId(args), TQCliChat::fromName(args)); code != 0)
            status = TQCliMember::report(m, code);
    return status;
}
