/*
 * Reports the properties of a remote file or folder and, for a folder, counts its contents while
 * the caller polls. A file is answered in one reply. For a folder, a thread adds to a record under
 * a lock while each request sends a snapshot of it, until the thread signals its end through the
 * same flag that can stop it. The calling side replaces its own copy with every snapshot, so the
 * sums can be read while they still grow.
 */
#include "protocol/commands/getfileproperty.h"

#include "protocol/commands/folderentries.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <memory>
#include <sys/stat.h>
#include <vector>

void TQGetFilePropertyCommand::begin(const QString &ip, quint32 port, const QString &sRemoteFilePath)
{
    // The old conversation must be over first, or a late response could fill the record again
    // after it is cleared.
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
    // A response without a readable record leaves the last good one in place.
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
    // The flag has to be set before the join, or the wait would last until the whole tree is
    // counted. It stays set, so a new count must clear it first.
    m_stop = true;
    if (m_counter.joinable())
        m_counter.join();
}

void TQGetFilePropertyHandler::replyRecord(quint8 phase)
{
    QByteArray bytes;
    {
        QMutexLocker locker(&m_lock);
        // Only the copy is made under the lock; the count is not held up while the reply is built.
        bytes = m_record.toBytes();
    }
    reply(phase, bytes);
}

void TQGetFilePropertyHandler::addFile(quint64 size)
{
    QMutexLocker locker(&m_lock);
    m_record.setUSize(m_record.uSize() + size);
    m_record.setUFileCount(m_record.uFileCount() + 1);
}

void TQGetFilePropertyHandler::addFolder()
{
    QMutexLocker locker(&m_lock);
    m_record.setUFoldCount(m_record.uFoldCount() + 1);
}

// Depth first, as the entries come: a folder counts as a folder once its
// first entry is seen; one that turns out empty (or cannot be read) counts
// as a file of its own size, as the item model shows it without entries.
void TQGetFilePropertyHandler::countFolder(int dirfd)
{
    struct Level
    {
        std::unique_ptr<TQFolderReader> reader;
        quint64 ownSize = 0;
        bool hasEntries = false;
    };
    std::vector<Level> levels;
    // Marked as having entries from the start, so the requested folder is counted neither as a
    // folder nor, when empty, as a file. If it holds folder a with a file of 10 bytes and an empty
    // folder e, the result is one folder and two files, with a size of 10 plus the own size of e.
    levels.push_back(Level{std::make_unique<TQFolderReader>(dirfd), 0, true});
    quint64 seen = 0;
    struct statx stx{};
    while (!levels.empty() && !m_stop) {
        Level &top = levels.back();
        const auto name = top.reader->next();
        if (!name) {
            // Taken before the pop, which destroys the level that top refers to.
            const bool empty = !top.hasEntries;
            const quint64 size = top.ownSize;
            levels.pop_back();
            if (empty)
                addFile(size);
            continue;
        }
        if (!TQFolderReader::isNameable(*name) || !top.reader->stat(*name, stx))
            continue; // gone since the folder was read, or not to be named
        if (!top.hasEntries) {
            top.hasEntries = true;
            addFolder();
        }
        // The entry that exceeds the limit is not added, and folders still open are left as
        // counted so far.
        if (++seen > MaxEntries)
            return;
        // The requested folder is itself a level, so this lets the walk go 255 levels below it.
        if (S_ISDIR(stx.stx_mode) && levels.size() <= MaxDepth) {
            auto sub = std::make_unique<TQFolderReader>(*top.reader, *name);
            if (sub->isOpen()) {
                levels.push_back(Level{std::move(sub), stx.stx_size, false});
                // The push may have moved the levels, so top must not be used again in this round.
                continue;
            }
        }
        addFile(stx.stx_size);
    }
}

void TQGetFilePropertyHandler::execSub2()
{
    // Comes first: the old thread would go on adding to the new record, and assigning to a thread
    // that is still joinable ends the program.
    stopCounting();
    {
        QMutexLocker locker(&m_lock);
        m_record = TQFileProperty();
    }
    auto at = target(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::Read);
    if (!at)
        return;
    // A missing path answers as a file of unknown size from 1970.
    const TQFileListEntry facts = entryOf(*at);
    const bool isFolder = at->isDir();
    {
        QMutexLocker locker(&m_lock);
        m_record.setFtCreateTime(facts.ctime);
        m_record.setFtLastAccessTime(facts.utime);
        m_record.setFtLastWriteTime(facts.utime);
        m_record.setUType(isFolder ? TQFileProperty::TypeFolder : TQFileProperty::TypeFile);
        // A folder's size is left at zero here, as it is made up solely of what the count adds.
        if (!isFolder)
            m_record.setUSize(facts.size);
    }
    if (!isFolder)
        return replyRecord(TQPacket::PhaseFinish);
    // Cleared before the thread starts, or the count would end at once.
    m_stop = false;
    // The count reads the very folder the walk entered, by its descriptor.
    m_counter = std::thread([this, folder = std::make_shared<TQFd>(std::move(at->entry))] {
        // The thread holds its own share of the descriptor, which stays open until the count is
        // over.
        countFolder(folder->get());
        m_stop = true;
    });
    replyRecord(TQPacket::PhaseContinue);
}

void TQGetFilePropertyHandler::execSub3()
{
    // Read before the record is copied. If it is set, all additions are in; if the count ends just
    // after, this reply still says more is to come and the next one finishes with the full sums.
    const bool finished = m_stop;
    replyRecord(finished ? TQPacket::PhaseFinish : TQPacket::PhaseContinue);
}

// Returns only once the thread has ended; the count checks the flag before each entry.
void TQGetFilePropertyHandler::execSub4() { stopCounting(); }
