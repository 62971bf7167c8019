#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <optional>

// Who sent a call, as the bus vouches for it.
struct TQCallerCredentials
{
    quint32 uid = 0;
    QList<quint32> groups; // supplementary and primary
};

// Where the service learns a caller's credentials; tests hand in made-up ones.
class TQCredentialSource
{
public:
    virtual ~TQCredentialSource() = default;
    virtual std::optional<TQCallerCredentials> credentials(const QDBusConnection &bus,
                                                           const QString &sender) = 0;
};

// Asks the bus daemon (GetConnectionCredentials), which read them from the
// caller's socket. When the bus does not report groups, the caller's groups
// are looked up in the group database instead.
class TQBusCredentialSource : public TQCredentialSource
{
public:
    std::optional<TQCallerCredentials> credentials(const QDBusConnection &bus, const QString &sender) override;
    static QList<quint32> groupsOfUser(quint32 uid);
};

// Root, the daemon's own user (on a private session bus the tests and the
// demo run it as themselves) and members of the configured group may call.
// The bus policy says the same; this check holds even when a bus is set up
// without that policy.
class TQCallerPolicy
{
public:
    explicit TQCallerPolicy(const QString &group, quint32 selfUid);
    TQCallerPolicy(std::optional<quint32> groupId, quint32 selfUid) : m_gid(groupId), m_self(selfUid) {}

    bool allows(const TQCallerCredentials &caller) const;
    std::optional<quint32> groupId() const { return m_gid; }

private:
    std::optional<quint32> m_gid;
    quint32 m_self = 0;
};
