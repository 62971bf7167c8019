#pragma once

#include "core/kinds.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>
#include <atomic>

// One member of the sharing network, as its member-information answer
// describes it. Records are shared between the registry, the lists and
// the monitors on several threads: every field is read and written whole
// (text fields under the record's lock, numbers atomically).
//
// An absent text (none) is a null QString; it is never equal to anything,
// not even to another absent text.
class TQMemberInfo
{
public:
    TQMemberInfo() = default;
    // A copy of every field but the selection mark, which starts false.
    TQMemberInfo(const TQMemberInfo &member);
    TQMemberInfo &operator=(const TQMemberInfo &) = delete;

    QString memberId() const;
    void setMemberId(const QString &v);
    QString memberIp() const;
    void setMemberIp(const QString &v);
    QString memberName() const;
    void setMemberName(const QString &v);
    QString dataRecvPath() const;
    void setDataRecvPath(const QString &v);
    QString zuvoDrivePath() const;
    void setZuvoDrivePath(const QString &v);

    bool online() const { return m_online; }
    void setOnline(bool v) { m_online = v; }
    TQSoftType softType() const { return m_softType; } // server, client or mobile
    void setSoftType(TQSoftType v) { m_softType = v; }
    quint64 diskTotalSize() const { return m_diskTotalSize; }
    void setDiskTotalSize(quint64 v) { m_diskTotalSize = v; }
    quint64 diskFreeSize() const { return m_diskFreeSize; }
    void setDiskFreeSize(quint64 v) { m_diskFreeSize = v; }
    int signalScale() const { return m_signalScale; } // 0 to 5
    void setSignalScale(int v) { m_signalScale = v; }
    int tabColor() const { return m_tabColor; }
    void setTabColor(int v) { m_tabColor = v; }
    bool checked() const { return m_checked; }
    void setChecked(bool v) { m_checked = v; }

    QString softTypeString() const;
    // The name of the signal image ("rssi_0" to "rssi_5").
    QString rssiImage() const;
    bool isSoftTypeServer() const { return m_softType == TQSoftType::Server; }
    // Every member but this computer's own user.
    bool isRemote() const;

    // Identity, address, name, state, type, disk sizes and signal; the tab
    // colour, the paths and the selection mark do not count. A null other
    // is never equal.
    bool isEqual(const TQMemberInfo *other) const;
    bool operator==(const TQMemberInfo &other) const { return isEqual(&other); }

    // The order of the member lists: type, then stronger signal, then name,
    // then id (plain, case-sensitive character order). -1 when the receiver
    // comes first, 0 same place, 1 after; a null other gives -1.
    int compare(const TQMemberInfo *other) const;

private:
    mutable QMutex m_lock;
    QString m_memberId;
    QString m_memberIp;
    QString m_memberName;
    QString m_dataRecvPath;
    QString m_zuvoDrivePath;
    std::atomic<bool> m_online{false};
    std::atomic<TQSoftType> m_softType{TQSoftType::Server};
    std::atomic<quint64> m_diskTotalSize{0};
    std::atomic<quint64> m_diskFreeSize{0};
    std::atomic<int> m_signalScale{0};
    std::atomic<int> m_tabColor{0};
    std::atomic<bool> m_checked{false};
};

// Text equality of the member records: absent texts match nothing.
bool tqEqualText(const QString &a, const QString &b);
