/*
 * Holds the short exchanges with a member that the commands share: finding one item, putting a
 * result code into words and finding out why a connection fails. Commands pass a failed code to
 * report, which prints one line and, for codes that may mean a broken conversation, adds what
 * connectionProblem finds. The calls block, and the probe opens a connection of its own, apart
 * from the conversation that failed.
 */
#include "tools/cli/climember.h"

#include "protocol/commandbase.h"

#include "members/copyjobmember.h"
#include "boxes/fileoperationmanager.h"
#include "members/memberfileoperations.h"
#include "core/config.h"
#include "core/translation.h"
#include "protocol/errors.h"
#include "tools/cli/cli.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

quint32 TQCliMember::port() { return quint32(TQConfig::sharingPort()); }

QString TQCliMember::message(int code)
{
    // The member's answer in the user's language, from the windows' catalogue.
    return TQTranslation::core(TQMemberFileOperations::commandErrorMessage(code)).replace(u'\n', u' ');
}

// Tries a bare TCP connection and closes it without sending anything. An empty answer also covers
// an address that cannot be read and a socket that cannot be made, so it does not prove that the
// member is well.
QString TQCliMember::connectionProblem(const QString &member)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port()));
    if (::inet_pton(AF_INET, member.toLatin1().constData(), &addr.sin_addr) != 1)
        return {};
    // Non-blocking, so that poll below bounds the wait at 3000 ms instead of leaving it to the
    // system's much longer connect timeout.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return {};
    int error = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        error = errno;
        // The connection is still being made. Once poll reports the socket ready, SO_ERROR holds
        // the outcome: 0 when connected, otherwise the error that the switch below puts into
        // words.
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, 3000);
            socklen_t len = sizeof error;
            if (ready <= 0)
                error = ETIMEDOUT;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                error = errno;
        }
    }
    ::close(fd);
    switch (error) {
    case 0:
        return {};
    case ECONNREFUSED:
        return QCoreApplication::translate("velmora-cli", "%2 のポート %1 は応答しません（相手のソフトウェアは動いていますか？）")
            .arg(port())
            .arg(member);
    case ETIMEDOUT:
        return QCoreApplication::translate("velmora-cli", "%1 が応答しません（このネットワークにいますか？）").arg(member);
    default:
        return QCoreApplication::translate("velmora-cli", "%1 に接続できません：%2").arg(member, QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Returns Failed whatever the code, so a command can end with "return report(...)". Without a
// member no probe is made and the line holds just the message.
int TQCliMember::report(const QString &what, int code, const QString &member)
{
    QString line = QStringLiteral("velmora-cli: %1: %2").arg(what, message(code));
    // 1 and 2 also stand for a conversation that broke off: say which.
    if (!member.isEmpty() && (code == TQError::Failed || code == TQError::SendFailed)) {
        const QString problem = connectionProblem(member);
        if (!problem.isEmpty())
            line += QCoreApplication::translate("velmora-cli", "（%1）").arg(problem);
        else if (code == TQError::SendFailed)
            line += QCoreApplication::translate("velmora-cli", "（%1 は接続を受けましたが応答しませんでした。止まっているか忙しいのかもしれません）")
                        .arg(member);
    }
    // The limit is shown in seconds with three significant digits: 2500 ms reads as 2.5.
    if (!member.isEmpty() && code == TQError::TimeLimit)
        line += QCoreApplication::translate("velmora-cli", "（%1 は %2 秒以内に終わりませんでした）")
                    .arg(member, QString::number(TQCommandBase::totalTimeLimitMs() / 1000.0, 'g', 3));
    if (!member.isEmpty() && code == TQError::TooMuch)
        line += QCoreApplication::translate("velmora-cli", "（%1）").arg(member);
    TQCli::err(line);
    return TQCli::Failed;
}

// For a local path where.member is empty, which keeps the other overload from probing the network.
int TQCliMember::report(const TQCliLocation &where, int code) { return report(where.text(), code, where.member); }

TQFileSystemItemPtr TQCliMember::item(const TQCliLocation &location, int &code)
{
    code = 0;
    if (!location.isMember()) {
        if (!TQFileOperationManager::exists(location.path)) {
            code = TQError::NotFound;
            return nullptr;
        }
        return TQFileSystemItem::create(location.path);
    }
    // The top has no parent folder whose listing could contain it, so the item is built here
    // without asking the member; a member that is switched off is not noticed at this point.
    if (location.path == QLatin1String("/")) {
        // The member's top stands for itself: a folder.
        auto top = std::make_shared<TQFileSystemItem>();
        top->setFullPath(QStringLiteral("/"));
        top->setIsDir(true);
        top->setIpAddress(location.member);
        return top;
    }
    const qsizetype slash = location.path.lastIndexOf(u'/');
    // "/docs/a.txt" lists "/docs", while "/a.txt" has its only slash at 0 and lists "/", since
    // left(0) would give an empty folder.
    const QString folder = slash == 0 ? QStringLiteral("/") : location.path.left(slash);
    TQMemberCopyEndpoint member(location.member);
    TQFileSystemItemList entries;
    code = member.list(folder, entries);
    if (code != 0)
        return nullptr;
    // The full path must match exactly, upper and lower case included. A listing that succeeds
    // without the item gives NotFound, not the listing's own 0.
    for (const auto &e : entries)
        if (e->fullPath() == location.path)
            return e;
    code = TQError::NotFound;
    return nullptr;
}
