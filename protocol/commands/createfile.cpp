#include "protocol/commands/createfile.h"

#include "boxes/fileoperationmanager.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void TQCreateFileCommand::begin(const QString &ip, quint32 port, bool bExistedNewName, bool bOverwrite,
                                quint8 uType, quint64 uSize, const QString &sPath)
{
    m_bExistedNewName = bExistedNewName;
    m_bOverwrite = bOverwrite;
    m_uType = uType;
    m_uSize = uSize;
    m_sPath = sPath;
    m_pData.clear();
    TQCommandBase::begin(ip, port);
}

bool TQCreateFileCommand::doSubJob1(TQPacket &request)
{
    const TQCreateRequest r{m_bExistedNewName, m_bOverwrite, m_uType, m_uSize, TQPayload::toWirePath(m_sPath)};
    setRequest(request, TQPacket::PhaseStart, r.encode());
    return true;
}

bool TQCreateFileCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    m_pData = payloadOf(response).toByteArray();
    makeFinishPacket(request);
    return true;
}

TQFileSystemItemPtr TQCreateFileCommand::makeResultItem() const
{
    if (lastError() != 0 || m_pData.isEmpty())
        return nullptr;
    QString folder = QString(m_sPath).replace(u'\\', u'/');
    folder.truncate(qMax<qsizetype>(0, folder.lastIndexOf(u'/')));
    const auto items = TQGetFileListCommand::parseFilelist(TQPayload::readText(m_pData), folder, m_szIP);
    return items.isEmpty() ? nullptr : items.first();
}

// The volume whose free space counts: the drive's when the file lands on it.
static QString spaceFolderFor(const QString &folder)
{
    const QString drive = zuvoDrivePath();
    if (!drive.isEmpty() && (folder == drive || folder.startsWith(drive + u'/')))
        return drive;
    return folder;
}

bool TQCreateFileHandler::createFile(const QString &path, quint64 plannedSize)
{
    quint64 remembered = 0;
    if (TQFileOperationManager::exists(path)) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
            replyError(TQError::AccessFailed);
            return false;
        }
        remembered = quint64(existing.size());
    }
    const quint64 free = TQFileOperationManager::diskFreeSpace(spaceFolderFor(QFileInfo(path).path()));
    if (remembered + free < plannedSize) {
        replyError(TQError::DiskFull);
        return false;
    }
    // Made here rather than through makeFile: the server thread must not
    // stop for an alert on this computer when a peer's request fails.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
    if (fd < 0) {
        TQLog::error(QStringLiteral("ファイルの作成に失敗。path=%1").arg(path));
        replyError(TQError::AccessFailed);
        return false;
    }
    ::close(fd);
    return true;
}

bool TQCreateFileHandler::createFolder(const QString &path)
{
    if (TQFileOperationManager::isDirectory(path))
        return true;
    if (!QDir().mkpath(path)) {
        TQLog::error(QStringLiteral("フォルダの作成に失敗。path=%1 , error=%2").arg(path, QString::fromLocal8Bit(strerror(errno))));
        replyError(TQError::AccessFailed);
        return false;
    }
    return true;
}

void TQCreateFileHandler::execSub2()
{
    const auto request = TQCreateRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    auto path = allowedPath(request->path, TQAccessRules::Operation::Create);
    if (!path)
        return;
    if (request->existedNewName) {
        *path = TQFileOperationManager::autoname(*path, true);
        if (!liesInDrive(*path) || !allows(*path, TQAccessRules::Operation::Create))
            return replyError(TQError::NotFound);
    }
    if (TQFileOperationManager::exists(*path) && !request->overwrite)
        return replyError(TQError::AlreadyExists);
    const bool made = request->type == 1 ? createFile(*path, request->size) : createFolder(*path);
    if (!made)
        return;
    if (!TQFileOperationManager::exists(*path))
        return replyError(TQError::AccessFailed);
    QString text = TQFileListXml::declaration() + QStringLiteral("<file_list>");
    TQFileListXml::appendItem(text, entryFor(*path), TQFileListXml::Form::Created);
    text += QStringLiteral("</file_list>");
    reply(TQPacket::PhaseFinish, TQPayload::text(text));
}
