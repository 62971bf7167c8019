#pragma once

#include "boxes/boxmanager.h"
#include "boxes/boxordermanager.h"
#include "members/memberfileoperations.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <memory>

// Makes this process a member in the server-software role over a folder
// that stands for the device's volume: boxes (name, published) are made as
// folders with their catalogue, beside the receive-only box and the system
// folder.
struct TQTestMemberBox
{
    QString name;
    bool published = true;
};

inline void writeTestDrive(const QString &drive, const QList<TQTestMemberBox> &boxes)
{
    QDir().mkpath(drive + QStringLiteral("/Velmora System"));
    QDir().mkpath(drive + QStringLiteral("/_RECVBOX"));
    QByteArray xml("<?xml version=\"1.0\"?>\n");
    for (const TQTestMemberBox &box : boxes) {
        QDir().mkpath(drive + u'/' + box.name);
        xml += QStringLiteral("<box name=\"%1\" open=\"%2\" />\n").arg(box.name).arg(box.published ? 1 : 0).toUtf8();
    }
    QFile f(drive + QStringLiteral("/Velmora System/Box.xml"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(xml);
}

inline void becomeServerMember(const QString &drive)
{
    auto device = std::make_shared<TQDeviceInfo>();
    device->setMountPath(drive);
    TQGlobalData::sharedManager()->setDeviceInfo(device);
    TQGlobalData::sharedManager()->setSoftType(TQSoftType::Server);
    TQGlobalData::sharedManager()->setRecvBoxPath(drive + QStringLiteral("/_RECVBOX"));
    setZuvoDrivePath(drive);
    const QString system = drive + QStringLiteral("/Velmora System");
    TQBoxOrderManager::sharedManager()->initialize(system + QStringLiteral("/BoxOrder.velmora"));
    TQBoxManager::sharedManager()->initialize(system + QStringLiteral("/Box.xml"));
    TQMemberFileOperations::install();
}
