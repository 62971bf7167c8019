/*
 * Saves Wi-Fi networks and their passwords in the application's store. Lookups and regist() go
 * through fetch(), and regist() then chooses between add() and edit(). Without a store, reads find
 * nothing and writes do nothing; a store that fails raises a TQException, with the details going
 * to the debug log.
 */
#include "device/wifi/wlanconnectionmanager.h"

#include "core/exception.h"
#include "core/globaldata.h"
#include "core/log.h"

namespace {

const QString dataAccessError = QStringLiteral("data access error");

std::shared_ptr<TQStore> store()
{
    auto context = TQGlobalData::sharedManager()->managedObjectContext();
    if (!context)
        TQLog::debug(QStringLiteral("no store: saved Wi-Fi networks are not available"));
    return context;
}

} // namespace

QList<TQWLanConnectionObject> TQWLanConnectionManager::fetch(const std::optional<QString> &ssid)
{
    QList<TQWLanConnectionObject> found;
    const auto context = store();
    if (!context)
        return found;
    QString error;
    if (!context->fetchWLanConnections(ssid, found, &error)) {
        TQLog::debug(error);
        throw TQException(dataAccessError, QStringLiteral("fail fetch 'wlan connection'."));
    }
    return found;
}

// A null result means either that nothing is saved under this SSID or that there is no store. If
// several records match, the first one is used.
std::shared_ptr<TQWLanConnectionInfo> TQWLanConnectionManager::find(const QString &ssid)
{
    const QList<TQWLanConnectionObject> found = fetch(ssid);
    if (found.isEmpty())
        return nullptr;
    auto info = std::make_shared<TQWLanConnectionInfo>();
    info->ssid = found.constFirst().ssid;
    info->password = found.constFirst().password;
    return info;
}

// Updates the record if the SSID is already saved, so registering it again replaces the password
// instead of adding a duplicate.
void TQWLanConnectionManager::regist(const QString &ssid, const QString &password)
{
    QList<TQWLanConnectionObject> found = fetch(ssid);
    if (found.isEmpty())
        add(ssid, password);
    else
        edit(found.first(), ssid, password);
}

void TQWLanConnectionManager::add(const QString &ssid, const QString &password)
{
    const auto context = store();
    if (!context)
        return;
    TQWLanConnectionObject object{0, ssid, password};
    QString error;
    if (!context->insertWLanConnection(object, &error)) {
        TQLog::debug(error);
        throw TQException(dataAccessError, QStringLiteral("fail insert 'wlan connection'."));
    }
}

void TQWLanConnectionManager::edit(TQWLanConnectionObject &object, const QString &ssid, const QString &password)
{
    const auto context = store();
    if (!context)
        return;
    // The object comes from fetch(), and only these two fields are replaced before it is written
    // back. They keep the new values even if the update throws.
    object.ssid = ssid;
    object.password = password;
    QString error;
    if (!context->updateWLanConnection(object, &error)) {
        TQLog::debug(error);
        throw TQException(dataAccessError, QStringLiteral("fail update 'wlan connection'."));
    }
}
