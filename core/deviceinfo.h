/*
 * Holds the strings and numeric ids of one device; each string accessor locks the object's mutex
 * and passes a copy, so threads can share an instance.
 */
#pragma once

#include <QMutex>
#include <QString>

// One attached device, as the data-sharing service lists it.
class TQDeviceInfo
{
public:
    QString deviceName() const { QMutexLocker l(&m_lock); return m_deviceName; }
    void setDeviceName(const QString &v) { QMutexLocker l(&m_lock); m_deviceName = v; }
    QString bsdName() const { QMutexLocker l(&m_lock); return m_bsdName; }
    void setBsdName(const QString &v) { QMutexLocker l(&m_lock); m_bsdName = v; }
    QString mountPath() const { QMutexLocker l(&m_lock); return m_mountPath; }
    void setMountPath(const QString &v) { QMutexLocker l(&m_lock); m_mountPath = v; }

    qint64 vendorId = 0;
    qint64 productId = 0;
    qint64 releaseId = 0;

private:
    // Mutable so that the const getters can lock it.
    mutable QMutex m_lock;
    QString m_deviceName;
    QString m_bsdName;
    QString m_mountPath;
};
