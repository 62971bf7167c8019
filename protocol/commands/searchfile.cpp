#include "protocol/commands/searchfile.h"

#include "boxes/filesearch.h"
#include "boxes/fileoperationmanager.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QFileInfo>

void TQSearchFileCommand::begin(const QString &ip, quint32 port, const QString &sDirName, const QString &sCondition)
{
    m_sDirName = sDirName;
    m_sCondition = sCondition;
    m_pData.clear();
    m_uDataLen = 0;
    m_bGotTotal = false;
    m_result.reset();
    TQCommandBase::begin(ip, port);
}

bool TQSearchFileCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart, TQSearchRequest{TQPayload::toWirePath(m_sDirName), m_sCondition}.encode());
    return true;
}

bool TQSearchFileCommand::doSubJob2(const TQPacket &response, TQPacket &request)
{
    const QByteArrayView p = payloadOf(response);
    if (!m_bGotTotal) {
        const auto total = TQPayload::read<quint64>(p, 0);
        if (!total || quint32(*total) > TQGetFileListCommand::MaxListBytes)
            return false;
        m_uDataLen = quint32(*total);
        m_bGotTotal = true;
    } else {
        m_pData.append(p.first(qsizetype(qMin<quint64>(m_uDataLen - qMin<quint64>(m_uDataLen, m_pData.size()), p.size()))));
    }
    setRequest(request, TQPacket::PhaseContinue);
    return true;
}

bool TQSearchFileCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    const QByteArrayView p = payloadOf(response);
    m_pData.append(p.first(qsizetype(qMin<quint64>(m_uDataLen - qMin<quint64>(m_uDataLen, m_pData.size()), p.size()))));
    m_result = TQPayload::readText(m_pData);
    makeFinishPacket(request);
    return true;
}

void TQSearchFileHandler::execSub2()
{
    const auto request = TQSearchRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    // Checked as a listing, so that the top of the drive may be searched;
    // another member then sees only what lies in published boxes.
    const TQAccessRules::Result acc = access(convertSeparator(request->dir), TQAccessRules::Operation::List);
    if (!acc.allowed())
        return replyError(acc.error);
    if (!TQFileOperationManager::exists(acc.fullPath))
        return replyError(TQError::NotFound);
    TQFileSearch::Filter filter;
    if (acc.driveTop && !isCommandFromSelf())
        filter = [this](const TQFileSystemItemPtr &item) { return allows(item->fullPath(), TQAccessRules::Operation::Read); };
    const TQFileSystemItemList found = TQFileSearch::execSearch(request->condition, acc.fullPath, QString(), filter);
    QString text = TQFileListXml::declaration() + QStringLiteral("<search_result>");
    for (const TQFileSystemItemPtr &item : found) {
        TQFileListEntry e = entryFor(item->fullPath());
        e.name = item->relativePath();
        e.dir = removeZuvoDriveFromPathReturnSelf(QFileInfo(item->fullPath()).path());
        TQFileListXml::appendItem(text, e, TQFileListXml::Form::Search);
    }
    text += QStringLiteral("</search_result>");
    m_pFileData = TQPayload::text(text);
    m_uPos = 0;
    QByteArray total;
    TQPayload::append<quint64>(total, quint64(m_pFileData.size()));
    reply(TQPacket::PhaseContinue, total);
}

void TQSearchFileHandler::execSub3() { replyNextChunk(); }
