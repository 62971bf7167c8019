/*
 * Keeps one member's record readable and writable from several threads. Text accessors lock the
 * record for a single field and hand out a copy; numbers are atomics read without the lock.
 * Equality, ordering and the remote test are built on those accessors, so they see each field
 * whole but not necessarily all fields from one moment.
 */
#include "core/memberinfo.h"

#include "core/usersetting.h"

#include <algorithm>

bool tqEqualText(const QString &a, const QString &b)
{
    return !a.isNull() && !b.isNull() && a == b;
}

// Written by hand because a mutex and atomics cannot be copied; a field added to the class must be
// added here too.
TQMemberInfo::TQMemberInfo(const TQMemberInfo &member)
{
    // Only the source is locked, since no other thread knows the new record yet. The texts are
    // therefore taken together, while the number setters ignore this lock.
    QMutexLocker l(&member.m_lock);
    m_memberId = member.m_memberId;
    m_memberIp = member.m_memberIp;
    m_memberName = member.m_memberName;
    m_dataRecvPath = member.m_dataRecvPath;
    m_zuvoDrivePath = member.m_zuvoDrivePath;
    m_online = member.m_online.load();
    m_softType = member.m_softType.load();
    m_diskTotalSize = member.m_diskTotalSize.load();
    m_diskFreeSize = member.m_diskFreeSize.load();
    m_signalScale = member.m_signalScale.load();
    m_tabColor = member.m_tabColor.load();
}

QString TQMemberInfo::memberId() const { QMutexLocker l(&m_lock); return m_memberId; }
void TQMemberInfo::setMemberId(const QString &v) { QMutexLocker l(&m_lock); m_memberId = v; }
QString TQMemberInfo::memberIp() const { QMutexLocker l(&m_lock); return m_memberIp; }
void TQMemberInfo::setMemberIp(const QString &v) { QMutexLocker l(&m_lock); m_memberIp = v; }
QString TQMemberInfo::memberName() const { QMutexLocker l(&m_lock); return m_memberName; }
void TQMemberInfo::setMemberName(const QString &v) { QMutexLocker l(&m_lock); m_memberName = v; }
QString TQMemberInfo::dataRecvPath() const { QMutexLocker l(&m_lock); return m_dataRecvPath; }
void TQMemberInfo::setDataRecvPath(const QString &v) { QMutexLocker l(&m_lock); m_dataRecvPath = v; }
QString TQMemberInfo::zuvoDrivePath() const { QMutexLocker l(&m_lock); return m_zuvoDrivePath; }
void TQMemberInfo::setZuvoDrivePath(const QString &v) { QMutexLocker l(&m_lock); m_zuvoDrivePath = v; }

QString TQMemberInfo::softTypeString() const
{
    switch (m_softType.load()) {
    case TQSoftType::Server: return QT_TRANSLATE_NOOP("core", "サーバー");
    case TQSoftType::Client: return QT_TRANSLATE_NOOP("core", "クライアント");
    case TQSoftType::Mobile: return QT_TRANSLATE_NOOP("core", "モバイル");
    }
    // Reached by a number outside the three names, which tqFromValue() lets through.
    return QString();
}

QString TQMemberInfo::rssiImage() const
{
    // Caps the scale at the last image: 7 gives "rssi_5".
    return QStringLiteral("rssi_%1").arg(std::min(int(m_signalScale), 5));
}

bool TQMemberInfo::isRemote() const
{
    // With no user id stored the comparison fails, so every member counts as remote.
    return !tqEqualText(memberId(), TQUserSetting::userId().value_or(QString()));
}

bool TQMemberInfo::isEqual(const TQMemberInfo *other) const
{
    if (!other)
        return false;
    // A record lacking its id, address or name is unequal even to itself.
    return tqEqualText(memberId(), other->memberId()) && tqEqualText(memberIp(), other->memberIp())
           && tqEqualText(memberName(), other->memberName()) && m_online == other->m_online
           && m_softType == other->m_softType && m_diskTotalSize == other->m_diskTotalSize
           && m_diskFreeSize == other->m_diskFreeSize && m_signalScale == other->m_signalScale;
}

int TQMemberInfo::compare(const TQMemberInfo *other) const
{
    if (!other)
        return -1;
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    if (m_softType != other->m_softType)
        return tqValue(m_softType.load()) < tqValue(other->m_softType.load()) ? -1 : 1;
    if (m_signalScale != other->m_signalScale)
        return m_signalScale > other->m_signalScale ? -1 : 1;
    if (const int c = memberName().compare(other->memberName(), Qt::CaseSensitive))
        return sign(c);
    // QString::compare() takes null and empty as the same, so 0 here does not imply isEqual().
    return sign(memberId().compare(other->memberId(), Qt::CaseSensitive));
}
