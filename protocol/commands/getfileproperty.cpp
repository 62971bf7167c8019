#include "protocol/commands/getfileproperty.h"

#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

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

void TQGetFilePropertyHandler::countFolder(int dirfd)
{
    for (const QByteArray &name : entryNamesAt(dirfd)) {
        if (m_stop)
            return;
        struct stat st{};
        const bool known = ::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        TQFd sub = known && S_ISDIR(st.st_mode) ? openFolderAt(dirfd, name) : TQFd();
        const bool hasEntries = sub && !entryNamesAt(sub.get()).isEmpty();
        if (hasEntries) {
            {
                QMutexLocker locker(&m_lock);
                m_record.setUFoldCount(m_record.uFoldCount() + 1);
            }
            countFolder(sub.get());
        } else {
            const quint64 size = known ? quint64(st.st_size) : ~quint64(0);
            QMutexLocker locker(&m_lock);
            m_record.setUSize(m_record.uSize() + size);
            m_record.setUFileCount(m_record.uFileCount() + 1);
        }
    }
}

void TQGetFilePropertyHandler::execSub2()
{
    auto at = target(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::Read);
    if (!at)
        return;
    // A missing path answers as a file of unknown size from 1970.
    const TQFileListEntry facts = entryOf(*at);
    m_record = TQFileProperty();
    m_record.setFtCreateTime(facts.ctime);
    m_record.setFtLastAccessTime(facts.utime);
    m_record.setFtLastWriteTime(facts.utime);
    if (!at->isDir()) {
        m_record.setUType(TQFileProperty::TypeFile);
        m_record.setUSize(facts.size);
        return replyRecord(TQPacket::PhaseFinish);
    }
    m_record.setUType(TQFileProperty::TypeFolder);
    m_stop = false;
    m_counter = std::thread([this, folder = std::make_shared<TQFd>(std::move(at->entry))] {
        countFolder(folder->get());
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
