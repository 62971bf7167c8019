#include "protocol/commands/getfileproperty.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

void TQGetFilePropertyCommand::begin(const QString &ip, quint32 port, const QString &sRemoteFilePath)
{
    waitForEnd();
    m_sFilePath = sRemoteFilePath;
    {
        QMutexLocker locker(&m_lock);
        m_FileProperty = TQFileProperty();
    }
    TQCommandBase::begin(ip, port);
}

TQFileProperty TQGetFilePropertyCommand::fileProperty() const
{
    QMutexLocker locker(&m_lock);
    return m_FileProperty;
}

bool TQGetFilePropertyCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart, TQPathRequest{m_sFilePath}.encode());
    return true;
}

void TQGetFilePropertyCommand::take(const TQPacket &response)
{
    // The record as the serving side sends it (48 bytes, fields aligned).
    const auto record = TQFileProperty::fromBytes(response.pData(), response.pData() ? response.uDataSize() : 0);
    if (!record)
        return;
    QMutexLocker locker(&m_lock);
    m_FileProperty = *record;
}

bool TQGetFilePropertyCommand::doSubJob2(const TQPacket &response, TQPacket &request)
{
    take(response);
    setRequest(request, TQPacket::PhaseContinue);
    return true;
}

bool TQGetFilePropertyCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    take(response);
    makeFinishPacket(request);
    return true;
}

TQGetFilePropertyHandler::~TQGetFilePropertyHandler() { stopCounting(); }

void TQGetFilePropertyHandler::stopCounting()
{
    m_stop = true;
    if (m_counter.joinable())
        m_counter.join();
}

void TQGetFilePropertyHandler::replyRecord(quint8 phase)
{
    QByteArray bytes;
    {
        QMutexLocker locker(&m_lock);
        bytes = m_record.toBytes();
    }
    reply(phase, bytes);
}

void TQGetFilePropertyHandler::countFolder(const QString &folder)
{
    for (const TQFileSystemItemPtr &entry : TQFileOperationManager::listFiles(folder, QString())) {
        if (m_stop)
            return;
        const QString path = entry->fullPath();
        const bool hasEntries = TQFileOperationManager::isDirectory(path)
            && !TQFileOperationManager::listFiles(path, QString()).isEmpty();
        if (hasEntries) {
            {
                QMutexLocker locker(&m_lock);
                m_record.setUFoldCount(m_record.uFoldCount() + 1);
            }
            countFolder(path);
        } else {
            const quint64 size = TQFileOperationManager::fileSize(path);
            QMutexLocker locker(&m_lock);
            m_record.setUSize(m_record.uSize() + size);
            m_record.setUFileCount(m_record.uFileCount() + 1);
        }
    }
}

void TQGetFilePropertyHandler::execSub2()
{
    const auto path = allowedPath(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::Read);
    if (!path)
        return;
    const quint64 created = wireTime(TQFileOperationManager::creationDate(*path));
    const quint64 modified = wireTime(TQFileOperationManager::modificationDate(*path));
    m_record = TQFileProperty();
    m_record.setFtCreateTime(created);
    m_record.setFtLastAccessTime(modified);
    m_record.setFtLastWriteTime(modified);
    if (!TQFileOperationManager::isDirectory(*path)) {
        m_record.setUType(TQFileProperty::TypeFile);
        m_record.setUSize(TQFileOperationManager::fileSize(*path));
        return replyRecord(TQPacket::PhaseFinish);
    }
    m_record.setUType(TQFileProperty::TypeFolder);
    m_stop = false;
    m_counter = std::thread([this, folder = *path] {
        countFolder(folder);
        m_stop = true;
    });
    replyRecord(TQPacket::PhaseContinue);
}

void TQGetFilePropertyHandler::execSub3()
{
    const bool finished = m_stop;
    replyRecord(finished ? TQPacket::PhaseFinish : TQPacket::PhaseContinue);
}

void TQGetFilePropertyHandler::execSub4() { stopCounting(); }
