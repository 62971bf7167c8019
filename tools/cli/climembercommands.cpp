/*
 * Carries out the commands that deal with members directly: info and df ask one member and print
 * its answer, and chat sends a text to one or more. Each command checks its arguments, resolves
 * names to addresses, then talks to the member and waits for the end. The TQCliChat functions are
 * the shared steps: memberInfo learns who a member is, openStore prepares the saved data and
 * fillSender decides whose name a message carries. openStore has to run before fillSender, which
 * relies on its store flag. Failures of a conversation are printed through TQCliMember::report.
 */
#include "tools/cli/clicommands.h"

#include "core/misc.h"
#include "core/memberinfo.h"
#include "protocol/commands/getdiskcapacity.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getmemberinfo.h"
#include "protocol/commands/sendchatmsg.h"
#include "protocol/errors.h"
#include "tools/cli/cli.h"
#include "tools/cli/climember.h"
#include "tools/cli/clilocation.h"
#include "tools/cli/clichat.h"
#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "members/chatsender.h"
#include "members/copyjoblocal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <cmath>

namespace {

using TQCli::err;
using TQCli::out;

// The one member a command is about, given by address or host name; 0, or
// the exit status after an explanation.
int oneMember(const QString &command, const TQCliArgs &args, QString &address)
{
    // Exactly one positional argument is accepted. Wrong usage and a name that cannot be found
    // give different statuses, and callers return either as it stands; address is usable only
    // after 0.
    if (args.positional.size() != 1) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli %1: メンバーをひとつ指定してください（--help を見てください）").arg(command));
        return TQCli::Usage;
    }
    QString error;
    address = TQCliLocation::resolveMember(args.positional.first(), &error);
    if (address.isEmpty()) {
        err(QStringLiteral("velmora-cli %1: %2").arg(command, error));
        return TQCli::Failed;
    }
    return 0;
}

// A byte count as df -h writes it, labelled as what it is: 1024-based
// (KiB, MiB, GiB, ...), one decimal below ten, rounded up as df rounds so
// that a full disk never shows less than it holds.
QString humanSize(quint64 bytes)
{
    // The index is the number of divisions by 1024. The loop stops at EiB, the last entry, and a
    // quint64 holds less than 16 of those.
    static const char *const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < 6) {
        value /= 1024.0;
        ++unit;
    }
    // Below 1024 the count is exact, so it is printed from the integer without a decimal.
    if (unit == 0)
        return QString::number(bytes) + QStringLiteral(" B");
    // 1536 bytes are 1.5 KiB and stay "1.5 KiB"; 10300 bytes are about 10.06 KiB and round up to
    // "11 KiB".
    const double shown = value < 10 ? std::ceil(value * 10) / 10 : std::ceil(value);
    // Rounding up can reach the next unit. 1048575 bytes are just under 1024 KiB and round to
    // 1024, so the function runs again with 1024 * 1024 bytes and gives "1.0 MiB" instead of "1024
    // KiB".
    if (shown >= 1024 && unit < 6)
        return humanSize(quint64(shown) * (quint64(1) << (10 * unit)));
    return (value < 10 ? QString::number(shown, 'f', 1) : QString::number(qint64(shown))) + u' '
           + QLatin1String(units[unit]);
}

} // namespace

// Blocks until the member has answered or failed. The pointer is null exactly when code is not 0,
// so callers may test either one.
std::shared_ptr<TQMemberInfo> TQCliChat::memberInfo(const QString &address, int &code)
{
    TQGetMemberInfoCommand command;
    command.begin(address, TQCliMember::port());
    command.waitForEnd();
    code = command.lastError();
    auto info = command.memberInfo();
    // An exchange that ends without an error but brings no information counts as Failed; otherwise
    // callers would get a null pointer together with a code of success.
    if (code == 0 && !info)
        code = TQError::Failed;
    return code == 0 ? info : nullptr;
}

// Two conversations in a row: the first asks the member for its id and name, which the message
// must carry, the second delivers the text. If the first fails, its code is returned and nothing
// is sent. The result is 0 on success.
int TQCliChat::send(const QString &address, const QString &text, const QString &fromId, const QString &fromName)
{
    int code = 0;
    const auto to = memberInfo(address, code);
    if (!to)
        return code;
    TQSendChatMsgCommand command;
    // The time goes out as a Windows file time, a count of 100 ns steps, written in decimal.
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

// The option comes first, then the USER variable, then the fixed name if USER is not set.
QString TQCliChat::fromName(const TQCliArgs &args)
{
    return args.value(QStringLiteral("--from-name"), qEnvironmentVariable("USER", QStringLiteral("velmora-cli")));
}

int TQCliCommands::info(const TQCliArgs &args)
{
    QString address;
    if (const int status = oneMember(QStringLiteral("info"), args, address))
        return status;
    const bool human = args.has(QStringLiteral("-h"));
    // Sizes are exact byte counts unless -h is given. The JSON branch does not use this and gives
    // plain numbers either way.
    const auto size = [human](quint64 bytes) { return human ? humanSize(bytes) : QString::number(bytes); };
    int code = 0;
    const auto m = TQCliChat::memberInfo(address, code);
    if (!m)
        return TQCliMember::report(address, code, address);
    // Whatever is neither server nor client is shown as mobile. The JSON words stay the same in
    // each language, while the text output below translates its own.
    const QString software = m->softType() == TQSoftType::Server   ? QStringLiteral("server")
                             : m->softType() == TQSoftType::Client ? QStringLiteral("client")
                                                                   : QStringLiteral("mobile");
    if (args.has(QStringLiteral("--json"))) {
        TQCli::json({{QStringLiteral("id"), m->memberId()},
                     {QStringLiteral("name"), m->memberName()},
                     {QStringLiteral("address"), address},
                     {QStringLiteral("software"), software},
                     {QStringLiteral("disk_total"), double(m->diskTotalSize())},
                     {QStringLiteral("disk_free"), double(m->diskFreeSize())},
                     {QStringLiteral("signal"), double(m->signalScale())},
                     {QStringLiteral("receive_box"), m->dataRecvPath()}});
        return TQCli::Ok;
    }
    // What the member says about itself is its own text: escaped.
    out(QCoreApplication::translate("velmora-cli", "識別子\t%1").arg(TQCli::shown(m->memberId())));
    out(QCoreApplication::translate("velmora-cli", "名前\t%1").arg(TQCli::shown(m->memberName())));
    out(QCoreApplication::translate("velmora-cli", "アドレス\t%1").arg(address));
    out(QCoreApplication::translate("velmora-cli", "ソフトウェア\t%1").arg(m->softType() == TQSoftType::Server   ? QCoreApplication::translate("velmora-cli", "サーバー")
                                                                 : m->softType() == TQSoftType::Client ? QCoreApplication::translate("velmora-cli", "クライアント")
                                                                                                       : QCoreApplication::translate("velmora-cli", "モバイル")));
    out(QCoreApplication::translate("velmora-cli", "ディスク容量\t%1").arg(size(m->diskTotalSize())));
    out(QCoreApplication::translate("velmora-cli", "空き容量\t%1").arg(size(m->diskFreeSize())));
    out(QCoreApplication::translate("velmora-cli", "電波の強さ\t%1").arg(m->signalScale()));
    out(QCoreApplication::translate("velmora-cli", "受信専用ボックス\t%1").arg(TQCli::shown(m->dataRecvPath())));
    return TQCli::Ok;
}

// Two conversations: the first lists the published boxes to find a path the member will answer
// for, the second asks the capacity there.
int TQCliCommands::df(const TQCliArgs &args)
{
    QString address;
    if (const int status = oneMember(QStringLiteral("df"), args, address))
        return status;
    // The capacity is the drive's whichever box is asked; a member that
    // confines other members answers only for its published boxes, not for
    // the drive's top. The top only where no box is published.
    TQGetFileListCommand boxes;
    boxes.begin(address, TQCliMember::port(), 3, QString());
    if (boxes.lastError() != 0)
        return TQCliMember::report(address, boxes.lastError(), address);
    // The loop below dereferences the list, so an answer without one has to end here, even with an
    // error code of 0.
    if (!boxes.fileList())
        return TQCliMember::report(address, TQError::Failed, address);
    QString where = QStringLiteral("\\");
    for (const auto &box : *boxes.fileList()) {
        // The name is the member's own text and becomes part of a path, so it is used only if
        // isPlainName accepts it. The first such folder is enough: a box named Public makes where
        // "\Public". If none qualifies, where stays "\".
        const QString name = box->relativePath();
        if (box->isDir() && TQCopyLocal::isPlainName(name)) {
            where += name;
            break;
        }
    }
    TQGetDiskCapacityCommand command;
    command.begin(address, TQCliMember::port(), where);
    command.waitForEnd();
    if (command.lastError() != 0)
        return TQCliMember::report(address, command.lastError(), address);
    const quint64 total = command.totalSize();
    const quint64 free = command.freeSize();
    // The numbers are unsigned and come from the member. Should it claim more free than total, say
    // 120 of 100, plain subtraction would wrap to a huge value; qMin makes used 0.
    const quint64 used = total - qMin(total, free);
    // --json is tested before -h, so with both given the numbers stay exact bytes.
    if (args.has(QStringLiteral("--json")))
        TQCli::json({{QStringLiteral("total"), double(total)}, {QStringLiteral("used"), double(used)},
                     {QStringLiteral("free"), double(free)}});
    else if (args.has(QStringLiteral("-h")))
        out(QCoreApplication::translate("velmora-cli", "容量 %1\t使用 %2\t空き %3").arg(humanSize(total), humanSize(used), humanSize(free)));
    else
        out(QCoreApplication::translate("velmora-cli", "容量 %1\t使用 %2\t空き %3").arg(total).arg(used).arg(free));
    return TQCli::Ok;
}

// Opens the store in --data: the sender's id and name come from its
// settings unless given, and a message that reached everybody is kept
// there. Without --data nothing is kept.
bool TQCliChat::openStore(const TQCliArgs &args, bool &store)
{
    // Two answers: the return value tells whether the command may go on, store whether there is
    // saved data to use. Without --data it returns true with store false.
    store = args.values.contains(QStringLiteral("--data"));
    if (!store)
        return true;
    // The directory has to be set before managedObjectContext is asked for, so that the store is
    // opened there.
    TQConfig::set(TQConfig::DataDir, args.value(QStringLiteral("--data")));
    TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
    if (TQGlobalData::sharedManager()->managedObjectContext()) {
        // A store without a user yet takes the one the options name, so
        // that its conversations leave that user out as the application's do.
        if (!TQUserSetting::userId() && args.values.contains(QStringLiteral("--from-id")))
            TQUserSetting::setUserId(args.value(QStringLiteral("--from-id")));
        // A name already saved is left alone. The option still counts for this one message,
        // because fillSender prefers it to the saved name.
        if (TQUserSetting::userName().isEmpty() && args.values.contains(QStringLiteral("--from-name")))
            TQUserSetting::setUserName(args.value(QStringLiteral("--from-name")));
        return true;
    }
    err(QCoreApplication::translate("velmora-cli", "velmora-cli: %1 の保存データを開けません").arg(args.value(QStringLiteral("--data"))));
    return false;
}

// For id and name alike, an option given on the command line wins, then what msg already holds if
// a store is open, and last the default of fromId or fromName. An open store with no user name and
// no --from-name thus falls back to USER.
void TQCliChat::fillSender(const TQCliArgs &args, bool store, TQChatMsg &msg)
{
    if (!store || args.values.contains(QStringLiteral("--from-id")) || msg.fromPersonId.isEmpty())
        msg.fromPersonId = TQCliChat::fromId(args);
    if (!store || args.values.contains(QStringLiteral("--from-name")) || msg.fromPersonName.isEmpty())
        msg.fromPersonName = TQCliChat::fromName(args);
    if (TQConfig::bindAddress() != QStringLiteral("0.0.0.0"))
        msg.fromPersonIp = TQConfig::bindAddress();
}

// Nothing is sent until the arguments are checked, the store is open and each member has said who
// it is. A mistake in any of these ends the command with no message delivered.
int TQCliCommands::chat(const TQCliArgs &args)
{
    QStringList addresses = args.positional;
    if (addresses.size() < 2) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli chat: メンバーと本文を指定してください（--help を見てください）"));
        return TQCli::Usage;
    }
    // The last argument is the text and those before it are members: "chat a b hello" sends hello
    // to a and b. A text with spaces must therefore be quoted in the shell.
    const QString text = addresses.takeLast();
    // The reference replaces each name in the list with its address, which the later steps use.
    for (QString &m : addresses) {
        QString error;
        m = TQCliLocation::resolveMember(m, &error);
        if (m.isEmpty()) {
            err(QStringLiteral("velmora-cli chat: %1").arg(error));
            return TQCli::Failed;
        }
    }
    if (TQChatSender::isBlank(text)) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli chat: 本文が空なので、何も送りませんでした"));
        return TQCli::Usage;
    }
    bool retryOk = true;
    const int retries = args.value(QStringLiteral("--retry"), QStringLiteral("0")).toInt(&retryOk);
    if (!retryOk || retries < 0) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli chat: --retry には回数を指定します"));
        return TQCli::Usage;
    }
    TQCli::setRetries(retries);
    bool store = false;
    if (!TQCliChat::openStore(args, store))
        return TQCli::Failed;
    // Who each member is, asked of the member itself; the address is the
    // one it was reached at, whatever its answer claims.
    TQChatSender::MemberList members;
    // All members are asked before the message is made, since makeMessage needs the complete list.
    // One that does not answer stops the command for the others too.
    for (const QString &address : addresses) {
        int code = 0;
        const auto info = TQCliChat::memberInfo(address, code);
        if (!info)
            return TQCliMember::report(address, code, address);
        info->setMemberIp(address);
        members << info;
    }
    TQChatMsg msg = TQChatSender::makeMessage(text, members, QDateTime::currentDateTime());
    TQCliChat::fillSender(args, store, msg);
    // One failed member among several is enough to skip saving, as the store keeps only messages
    // that reached everybody.
    const QStringList failed = TQChatSender::deliverAll(msg, members);
    if (!failed.isEmpty()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli chat: %1 に届きませんでした。何も保存していません").arg(failed.join(QStringLiteral(", "))));
        return TQCli::Failed;
    }
    if (store) {
        // By now the message has been delivered, so a failure to save gets its own wording.
        // Running the command again would send the text a second time.
        try {
            TQChatMsgManager::addMsg(msg);
        } catch (const TQException &e) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli chat: 届けましたが、保存できませんでした：%1").arg(e.reason()));
            return TQCli::Failed;
        }
    }
    return TQCli::Ok;
}
