#include "protocol/commands/getfilelist.h"

#include "boxes/boxmanager.h"
#include "boxes/fileoperationmanager.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "protocol/commands/folderentries.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

void TQGetFileListCommand::begin(const QString &ip, quint32 port, quint8 uType, const QString &sDirName)
{
    m_uType = uType;
    m_sDirName = sDirName;
    m_pData.clear();
    m_uDataLen = 0;
    m_bGotTotal = false;
    m_uChunkReplies = 0;
    m_fileList.reset();
    TQCommandBase::begin(ip, port);
}

bool TQGetFileListCommand::doSubJob1(TQPacket &request)
{
    // Also where redo() asks once more.
    m_pData.clear();
    m_uDataLen = 0;
    m_bGotTotal = false;
    m_uChunkReplies = 0;
    setRequest(request, TQPacket::PhaseStart, TQFileListRequest{m_uType, TQPayload::toWirePath(m_sDirName)}.encode());
    return true;
}

void TQGetFileListCommand::append(QByteArrayView chunk)
{
    // A finishing response can come before any total was read; the general maximum then bounds
    // what is kept. Otherwise bytes beyond the announced total are dropped.
    const quint64 limit = m_bGotTotal ? m_uDataLen : MaxListBytes;
    const quint64 room = limit - qMin<quint64>(limit, quint64(m_pData.size()));
    m_pData.append(chunk.first(qsizetype(qMin<quint64>(room, quint64(chunk.size())))));
}

bool TQGetFileListCommand::doSubJob2(const TQPacket &response, TQPacket &request)
{
    const QByteArrayView p = payloadOf(response);
    if (!m_bGotTotal) {
        const auto total = TQPayload::read<quint64>(p, 0);
        if (!total)
            return false;
        m_uDataLen = quint32(*total);
        if (m_uDataLen > MaxListBytes) {
            TQLog::error(QStringLiteral("file list too large. ip=%1 size=%2").arg(m_szIP, QString::number(m_uDataLen)));
            setLastError(TQError::Failed);
            return false;
        }
        m_bGotTotal = true;
        // Grown as the chunks arrive, so a peer that announces much and
        // sends little costs little.
        m_pData.reserve(qsizetype(qMin<quint64>(m_uDataLen, 4u * 1024 * 1024)));
    } else {
        ++m_uChunkReplies;
        append(p);
    }
    setRequest(request, TQPacket::PhaseContinue);
    return true;
}

bool TQGetFileListCommand::doSubJobAhead(TQPacket &request)
{
    // The document comes in chunks of MaxDataSize, the last (or an empty
    // document) with phase 3.
    const quint64 chunks = qMax<quint64>(1, (m_uDataLen + TQPacket::MaxDataSize - 1) / TQPacket::MaxDataSize);
    if (!m_bGotTotal || m_uChunkReplies + quint64(requestsUnanswered()) >= chunks)
        return false;
    setRequest(request, TQPacket::PhaseContinue);
    return true;
}

bool TQGetFileListCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    ++m_uChunkReplies;
    append(payloadOf(response));
    makeFinishPacket(request);
    m_fileList = parseFilelist(TQPayload::readText(m_pData), m_sDirName, m_szIP);
    return true;
}

TQFileSystemItemList TQGetFileListCommand::parseFilelist(const QString &text, const QString &dir, const QString &ip)
{
    TQFileSystemItemList items;
    const QList<TQFileListRecord> records = TQFileListXml::read(text);
    items.reserve(records.size());
    for (const TQFileListRecord &r : records)
        items << TQFileSystemItem::remoteItem(dir, ip, r.name, r.type, r.size, r.utime, r.ctime);
    return items;
}

TQGetFileListHandler::~TQGetFileListHandler()
{
    // Read before the reset, as the stream that knows the size is gone afterwards.
    const quint64 held = m_list ? m_list->totalBytes() : 0;
    m_list.reset();
    releaseFreedMemory(held);
}

void TQGetFileListHandler::appendFolder(TQFileListStream &list, int dirfd, const QString &folder, bool boxesOnly)
{
    if (!boxesOnly)
        return list.addFolder(dirfd, folder);
    // The stream asks the filter about each path, so at the top of the drive another member sees
    // just the entries it may list.
    list.addFolder(dirfd, folder, [this](const QString &path) { return allows(path, TQAccessRules::Operation::List); });
}

void TQGetFileListHandler::appendBoxes(TQFileListStream &list, quint8 type)
{
    QList<TQBoxInfo> boxes;
    // Any other type leaves the list empty, and the caller gets a valid document without items.
    if (type == 2)
        boxes = TQBoxManager::sharedManager()->list();
    else if (type == 3 || type == 4)
        boxes = TQBoxManager::sharedManager()->searchBoxByPublish(type == 3);
    for (const TQBoxInfo &box : boxes) {
        // A box name is one component at the top of the drive.
        if (box.name().isEmpty() || box.name().contains(u'/') || box.name().contains(u'\\') || box.name() == u".."
            || box.name() == u".")
            continue;
        // Names of unpublished boxes are not shown to other members; what
        // is listed is the folder the walk entered.
        const TQAccessRules::Result folder = access(u'/' + box.name(), TQAccessRules::Operation::List);
        if (!folder.allowed() || !folder.isDir())
            continue;
        // The box stays open while its folder is added, so the entries nest inside it. They are
        // read through the descriptor the access check returned, not by looking the path up again.
        list.openItem(entryOf(folder));
        appendFolder(list, folder.entry.get(), folder.fullPath, false);
        list.closeItem();
    }
}

void TQGetFileListHandler::replyWithTotal()
{
    // Has to precede totalBytes, so that the length announced is that of the finished document.
    m_list->finish();
    QByteArray total;
    TQPayload::append<quint64>(total, m_list->totalBytes());
    reply(TQPacket::PhaseContinue, total);
}

void TQGetFileListHandler::execSub2()
{
    m_list.reset();
    const auto request = TQFileListRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    const TQAccessRules::Result acc = access(request->dir, TQAccessRules::Operation::List);
    if (!acc.allowed() && !acc.hidden)
        return replyError(acc.error);
    if (acc.allowed()) {
        if (!acc.exists())
            return replyError(TQError::NotFound);
        // An alias is not a folder, whatever it leads to: its listing is
        // asked of its target's own path.
        if (!acc.isDir() || acc.throughLink)
            return replyError(TQError::NotFolder);
    }
    m_list = std::make_unique<TQFileListStream>();
    if (acc.allowed()) {
        if (request->type == 1)
            appendFolder(*m_list, acc.entry.get(), acc.fullPath, acc.driveTop && !isCommandFromSelf());
        else
            appendBoxes(*m_list, request->type);
    }
    replyWithTotal();
}

// The next chunk from where the last one ended: phase 2 while more
// follows, the rest with phase 3 (and phase 3, empty, once all is sent).
void TQGetFileListHandler::execSub3()
{
    if (!m_list)
        return reply(TQPacket::PhaseFinish);
    const quint64 pos = m_list->position();
    // Worked out before next moves the position. For a document of exactly two full chunks, the
    // second request finds position plus chunk size equal to the total, so that chunk already
    // carries the finishing phase.
    const bool last = pos + TQPacket::MaxDataSize >= m_list->totalBytes();
    reply(last ? TQPacket::PhaseFinish : TQPacket::PhaseContinue, m_list->next(TQPacket::MaxDataSize));
}
