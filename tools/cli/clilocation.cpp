/*
 * Decides whether an argument means a path on this computer or on a member, and turns host names
 * into IPv4 addresses. parse splits at the colon, giving the left part to resolveMember and the
 * right part to memberPath. Failures travel as text: resolveMember answers empty with a reason,
 * which parse keeps in error for isValid to see. A lookup blocks the calling thread.
 */
#include "tools/cli/clilocation.h"

#include <QDir>
#include <QFileInfo>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <QCoreApplication>

bool TQCliLocation::isAddress(const QString &text)
{
    in_addr address{};
    return text.count(u'.') == 3 && ::inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

namespace {

// A host name as the resolver takes it: letters, digits, '-' and '.', no
// more than a DNS name may hold. Anything else is not looked up at all.
bool looksLikeHostName(const QString &text)
{
    if (text.isEmpty() || text.size() > 253 || text.startsWith(u'-') || text.startsWith(u'.'))
        return false;
    // isLetterOrNumber accepts letters of all scripts; the bound of 128 narrows it to ASCII, which
    // toLatin1 later passes on unchanged.
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'.')
            return false;
    return true;
}

} // namespace

QString TQCliLocation::resolveMember(const QString &text, QString *error)
{
    if (isAddress(text))
        return text;
    if (!looksLikeHostName(text)) {
        if (error)
            *error = QCoreApplication::translate("velmora-cli", "%1 はメンバーのアドレスでもホスト名でもありません").arg(text);
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET; // the sharing network is IPv4
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(text.toLatin1().constData(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (error)
            *error = QCoreApplication::translate("velmora-cli", "%1 というメンバーは見つかりません（%2）").arg(text, QString::fromLocal8Bit(::gai_strerror(rc)));
        return {};
    }
    // Only the first address found is used. It has to be copied into the buffer before
    // freeaddrinfo releases the list that in points into.
    char buffer[INET_ADDRSTRLEN] = {};
    const auto *in = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    ::inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer);
    ::freeaddrinfo(found);
    return QString::fromLatin1(buffer);
}

QString TQCliLocation::memberPath(const QString &path)
{
    QString p = QString(path).replace(u'\\', u'/');
    if (!p.startsWith(u'/'))
        p.prepend(u'/');
    // "\docs\..\pub" has become "/docs/../pub" by now and leaves as "/pub"; an empty path ends as
    // "/".
    p = QDir::cleanPath(p);
    return p;
}

TQCliLocation TQCliLocation::parse(const QString &argument)
{
    TQCliLocation l;
    const qsizetype colon = argument.indexOf(u':');
    const qsizetype slash = argument.indexOf(u'/');
    // In "pc:/pub" the colon at 2 comes before the slash at 3, so pc is a member; in "./a:b" the
    // slash comes first and the path is local. A leading colon names no member, hence > 0.
    if (colon > 0 && (slash < 0 || colon < slash)) {
        l.given = argument.left(colon);
        l.member = resolveMember(l.given, &l.error);
        l.path = memberPath(argument.mid(colon + 1));
        if (!l.isValid())
            l.member = l.given; // still a member's, but not one that can be reached
    } else if (isAddress(argument)) {
        l.member = argument;
        l.path = QStringLiteral("/");
    } else {
        l.path = QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
    }
    return l;
}
