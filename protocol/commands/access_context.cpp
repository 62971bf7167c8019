/*
 * Gathers what the access rules need to judge one request: the drive and receive folders, whether
 * this computer asks, and a published-box lookup.
 */
#include "protocol/commands/access.h"

#include "boxes/boxmanager.h"
#include "core/globaldata.h"

TQAccessRules::Context TQAccessRules::contextFor(bool fromSelf)
{
    Context c;
    c.drivePath = zuvoDrivePath();
    c.recvBoxPath = TQGlobalData::sharedManager()->recvBoxPath();
    c.fromSelf = fromSelf;
    c.isPublished = [](const QString &box) {
        const auto info = TQBoxManager::sharedManager()->searchBox(box);
        return info && info->open() == 1;
    };
    return c;
}
