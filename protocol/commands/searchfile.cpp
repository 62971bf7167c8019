#include "protocol/commands/searchfile.h"

#include "boxes/filesearch.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

void TQSearchFileCommand::begin(const QString &ip, quint32 port, const QString &sDirName, const QString &sCondition)
{
    m_sDirName = sDirName;
    m_sCondition = sCondition;
    // Everything from an earlier conversation is dropped, so that the first response is again read
    // as the length and result() holds no old document.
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
        // Since the appends stop at the announced length, this limit also bounds how far m_pData
        // can grow.
        if (!total || quint32(*total) > TQGetFileListCommand::MaxListBytes)
            return false;
        m_uDataLen = quint32(*total);
        m_bGotTotal = true;
    } else {
        // Takes no more than is still missing: with 100 bytes announced, 90 held and 20 arriving,
        // only 10 are added. The inner qMin keeps the unsigned subtraction from wrapping below
        // zero.
        m_pData.append(p.first(qsizetype(qMin<quint64>(m_uDataLen - qMin<quint64>(m_uDataLen, m_pData.size()), p.size()))));
    }
    setRequest(request, TQPacket::PhaseContinue);
    return true;
}

bool TQSearchFileCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    const QByteArrayView p = payloadOf(response);
    m_pData.append(p.first(qsizetype(qMin<quint64>(m_uDataLen - qMin<quint64>(m_uDataLen, m_pData.size()), p.size()))));
    // Set only here, so a conversation that stops earlier leaves result() empty.
    m_result = TQPayload::readText(m_pData);
    makeFinishPacket(request);
    return true;
}

// One folder of the search, by descriptor: entries that match are added,
// folders are searched in turn (links are not entered). An entry is looked
// at only when its name matches (for its size and dates) or, where the
// folder does not record its type, to tell whether it is a folder; folders
// are opened, never through a link, relative to the folder read. A search
// of 2,000 files cost its member 0.73 ms of CPU so, 3.37 ms with a look at
// every entry (bench_membersearch, member_cpu_ms_per_search).
void TQSearchFileHandler::searchFolder(const TQFileSearch::Matcher &matcher, int dirfd, const QString &folder,
                                       int depth, bool boxesOnly, QString &text)
{
    // The searched folder is the walk's descriptor, read through one of its
    // own; those below are opened here for reading.
    const TQFolderEntries list = depth == 1 ? folderEntriesAt(dirfd) : folderEntriesOf(dirfd);
    std::optional<QString> wireFolder;
    for (const TQFolderEntries::Entry &entry : list.entries) {
        const QByteArray name = list.rawName(entry);
        if (boxesOnly && !allows(folder + u'/' + QFile::decodeName(name), TQAccessRules::Operation::Read))
            continue;
        bool isDir = entry.type == DT_DIR;
        if (matcher.matches(list.name(entry))) {
            auto e = entryAt(dirfd, name);
            if (!e)
                continue; // gone since the folder was read
            if (!wireFolder)
                wireFolder = removeZuvoDriveFromPathReturnSelf(folder);
            e->dir = *wireFolder;
            TQFileListXml::appendItem(text, *e, TQFileListXml::Form::Search);
            isDir = e->isDir;
        } else if (entry.type == DT_UNKNOWN) {
            struct stat st{};
            isDir = ::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir && depth < MaxDepth) {
            const TQFd sub = openFolderAt(dirfd, name);
            if (sub)
                searchFolder(matcher, sub.get(), folder + u'/' + QFile::decodeName(name), depth + 1, false, text);
        }
    }
}

void TQSearchFileHandler::execSub2()
{
    const auto request = TQSearchRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    // Checked as a listing, so that the top of the drive may be searched;
    // another member then sees only what lies in published boxes.
    const auto at = target(convertSeparator(request->dir), TQAccessRules::Operation::List);
    if (!at)
        return;
    if (!at->exists())
        return replyError(TQError::NotFound);
    QString text = TQFileListXml::declaration() + QStringLiteral("<search_result>");
    if (at->isDir()) {
        QString folder = at->fullPath;
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        searchFolder(TQFileSearch::Matcher(TQFileSearch::terms(request->condition)), at->entry.get(), folder, 1,
                     at->driveTop && !isCommandFromSelf(), text);
    }
    text += QStringLiteral("</search_result>");
    m_pFileData = TQPayload::text(text);
    m_uPos = 0;
    QByteArray total;
    TQPayload::append<quint64>(total, quint64(m_pFileData.size()));
    reply(TQPacket::PhaseContinue, total);
}

void TQSearchFileHandler::execSub3() { replyNextChunk(); }
