#include "tools/cli/climember.h"

#include "members/copyjobmember.h"
#include "boxes/fileoperationmanager.h"
#include "members/memberfileoperations.h"
#include "core/config.h"
#include "protocol/errors.h"
#include "tools/cli/cli.h"

quint32 TQCliMember::port() { return quint32(TQConfig::sharingPort()); }

QString TQCliMember::message(int code)
{
    return TQMemberFileOperations::commandErrorMessage(code).replace(u'\n', u' ');
}

int TQCliMember::report(const QString &what, int code)
{
    TQCli::err(QStringLiteral("velmora-cli: %1: %2").arg(what, message(code)));
    return TQCli::Failed;
}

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
    if (location.path == QLatin1String("/")) {
        // The member's top stands for itself: a folder.
        auto top = std::make_shared<TQFileSystemItem>();
        top->setFullPath(QStringLiteral("/"));
        top->setIsDir(true);
        top->setIpAddress(location.member);
        return top;
    }
    const qsizetype slash = location.path.lastIndexOf(u'/');
    const QString folder = slash == 0 ? QStringLiteral("/") : location.path.left(slash);
    TQMemberCopyEndpoint member(location.member);
    TQFileSystemItemList entries;
    code = member.list(folder, entries);
    if (code != 0)
        return nullptr;
    for (const auto &e : entries)
        if (e->fullPath() == location.path)
            return e;
    code = TQError::NotFound;
    return nullptr;
}
