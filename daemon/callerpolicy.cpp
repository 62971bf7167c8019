/*
 * Decides whether the sender of a D-Bus call may use the service. A credential source turns the
 * sender's bus name into a user id and group ids, and the policy compares these with the ids it
 * took at construction. Failing to learn the user id gives nullopt, not a partly filled record.
 */
#include "daemon/callerpolicy.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

std::optional<TQCallerCredentials> TQBusCredentialSource::credentials(const QDBusConnection &bus,
                                                                      const QString &sender)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionCredentials"));
    m << sender;
    const QDBusMessage reply = bus.call(m, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap map = qdbus_cast<QVariantMap>(reply.arguments().first());
    // A missing id must stop here: toUInt() on an absent value gives 0, which allows() would
    // accept as root.
    if (!map.contains(QStringLiteral("UnixUserID")))
        return std::nullopt;
    TQCallerCredentials c;
    c.uid = map.value(QStringLiteral("UnixUserID")).toUInt();
    const QVariant groups = map.value(QStringLiteral("UnixGroupIDs"));
    if (groups.isValid()) {
        const QDBusArgument arg = groups.value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            quint32 g = 0;
            arg >> g;
            c.groups << g;
        }
        arg.endArray();
    } else {
        c.groups = groupsOfUser(c.uid);
    }
    return c;
}

QList<quint32> TQBusCredentialSource::groupsOfUser(quint32 uid)
{
    passwd pw{}, *found = nullptr;
    std::vector<char> buf(16384);
    // The strings in pw point into buf, so the buffer has to outlive the getgrouplist calls.
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found)
        return {};
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // A short array makes getgrouplist fail and store the needed size in count. For 100 groups the
    // first call fails at 64, the array grows to 100 and the second call fills it.
    if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0)
            return {};
    }
    QList<quint32> out;
    for (int i = 0; i < count; ++i)
        out << quint32(groups[size_t(i)]);
    return out;
}

TQCallerPolicy::TQCallerPolicy(const QString &group, quint32 selfUid) : m_self(selfUid)
{
    struct group gr {}, *found = nullptr;
    std::vector<char> buf(16384);
    // The name is resolved once; an empty or unknown group leaves m_gid unset, and then only root
    // and the daemon's own user pass.
    if (!group.isEmpty() && getgrnam_r(group.toLocal8Bit().constData(), &gr, buf.data(), buf.size(), &found) == 0
        && found)
        m_gid = quint32(gr.gr_gid);
}

bool TQCallerPolicy::allows(const TQCallerCredentials &caller) const
{
    if (caller.uid == 0 || caller.uid == m_self)
        return true;
    return m_gid && caller.groups.contains(*m_gid);
}
