#include "protocol/commands/putfile.h"

#include "core/log.h"
#include "protocol/commands/filewrite.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

void TQPutFileCommand::failBeforeStart()
{
    setLastError(TQError::AccessFailed);
    end();
}

// Reads through the caller's open file if there is one, which moves its position. Otherwise the
// source is opened by name for this call only and closed when opened goes out of scope.
bool TQPutFileCommand::readPiece()
{
    QFile *source = m_hSrcFile;
    std::unique_ptr<QFile> opened;
    if (!source) {
        if (!m_sSrcFile.isEmpty())
            opened = openWithRetries(m_sSrcFile, QIODevice::ReadOnly);
        if (!opened) {
            TQLog::error(QStringLiteral("hReadHandle error:%1").arg(TQError::AccessFailed));
            return false;
        }
        source = opened.get();
    }
    // The size is checked before the buffer is allocated, so an oversized request fails without
    // taking the memory.
    if (m_uSize > TQFileHandlerBase::MaxPieceSize || !source->seek(qint64(m_uBegin))) {
        TQLog::error(QStringLiteral("hReadHandle ex:%1").arg(source->errorString()));
        return false;
    }
    m_pFileData = QByteArray(qsizetype(m_uSize), Qt::Uninitialized);
    const qint64 got = source->read(m_pFileData.data(), qint64(m_uSize));
    if (got < 0) {
        TQLog::error(QStringLiteral("hReadHandle ex:%1").arg(source->errorString()));
        return false;
    }
    // The piece is what the source holds; the length sent says so.
    m_pFileData.truncate(qsizetype(got));
    // With 100 bytes left after m_uBegin, a request for 4096 becomes a piece of 100. doSubJob1
    // announces this number, so the receiver does not wait for bytes that never come.
    m_uSize = quint64(got);
    return true;
}

void TQPutFileCommand::begin(const QString &ip, quint32 port, const QString &sSrcFile, const QString &sTgtFile,
                             QFile *hSrcFile, QFile *hTgtFile, quint64 uBegin, quint64 uSize, bool bBlocking)
{
    // The packets of a running conversation point into m_pFileData, so it must have ended before
    // the piece is replaced.
    waitForEnd();
    m_bDataFromCaller = false;
    m_bBlocking = bBlocking;
    m_sSrcFile = sSrcFile;
    m_hSrcFile = hSrcFile;
    m_uBegin = uBegin;
    m_uSize = uSize;
    if (!readPiece())
        return failBeforeStart();
    // Hands on m_uSize, which readPiece() may have lowered, and not the uSize that was asked for.
    TQCopyFileCommand::begin(ip, port, sSrcFile, sTgtFile, hSrcFile, hTgtFile, uBegin, m_uSize, bBlocking);
}

void TQPutFileCommand::initialize(const QString &ip, quint32 port, const QByteArray &pFileData,
                                  const QString &sTgtFile, QFile *hTgtFile, quint64 uBegin, quint64 uSize,
                                  bool bBlocking)
{
    assert(!pFileData.isNull());
    waitForEnd();
    m_bDataFromCaller = true;
    // The piece never exceeds what the array holds: a uSize of 500 with 300 bytes given makes a
    // piece of 300.
    m_pFileData = pFileData.left(qsizetype(qMin<quint64>(uSize, quint64(pFileData.size()))));
    m_szIP = ip;
    m_uPort = port;
    m_sSrcFile.clear();
    m_hSrcFile = nullptr;
    m_sTgtFile = sTgtFile;
    m_hTgtFile = hTgtFile;
    m_uBegin = uBegin;
    m_uSize = quint64(m_pFileData.size());
    m_bBlocking = bBlocking;
}

bool TQPutFileCommand::doSubJob1(TQPacket &request)
{
    const TQPieceRequest r{m_uBegin, quint32(m_uSize), ~quint64(0), TQPayload::toWirePath(m_sTgtFile)};
    setRequest(request, TQPacket::PhaseStart, r.encode());
    return true;
}

void TQPutFileCommand::nextChunk(TQPacket &request)
{
    const quint64 n = qMin<quint64>(TQPacket::MaxDataSize, m_uSize - qMin(m_uPos, m_uSize));
    setRequest(request, TQPacket::PhaseContinue,
               QByteArray::fromRawData(m_pFileData.constData() + m_uPos, qsizetype(n)));
    m_uPos += n;
    m_uDoneSize += n;
}

bool TQPutFileCommand::doSubJob2(const TQPacket &, TQPacket &request)
{
    // While chunks sent ahead are unanswered, this reply acknowledges one
    // of them, and the next to go is not this one's to send.
    if (requestsUnanswered() == 0)
        nextChunk(request);
    return true;
}

bool TQPutFileCommand::doSubJobAhead(TQPacket &request)
{
    if (m_uPos >= m_uSize)
        return false;
    nextChunk(request);
    return true;
}

bool TQPutFileCommand::doSubJob3(const TQPacket &, TQPacket &request)
{
    makeFinishPacket(request);
    return true;
}

bool TQPutFileHandler::isPartName(const QByteArray &name)
{
    static constexpr QByteArrayView Suffix(".part");
    return name.size() > 1 + Suffix.size() && name.startsWith('.') && name.endsWith(Suffix)
        && !name.contains('/');
}

TQFd TQPutFileHandler::createPart(const QString &wirePath, quint32 pieceSize)
{
    // What the create-file command would be allowed to make there, checked
    // as it checks: the folder is there, and what is made lies inside the
    // drive.
    const TQAccessRules::Result at = access(wirePath, TQAccessRules::Operation::Create);
    if (!at.allowed() || at.exists() || !at.missing.isEmpty() || !at.dir || at.name.isEmpty()
        || !madeInDrive(at.relative) || !isPartName(at.name))
        return {};
    // Nothing is made for a piece the disk has no room for: the caller's
    // create then tells why (20).
    struct statvfs vfs{};
    if (::fstatvfs(at.dir.get(), &vfs) != 0 || quint64(vfs.f_bavail) * vfs.f_frsize < pieceSize)
        return {};
    // A new file only: whatever took the name meanwhile is left alone.
    constexpr mode_t FileMode = 0666;
    TQFd fd(::openat(at.dir.get(), at.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode));
    if (!fd)
        TQLog::error(QStringLiteral("ファイルの作成に失敗。path=%1").arg(at.fullPath));
    return fd;
}

void TQPutFileHandler::execSub2()
{
    m_hWriteHandle.reset();
    const auto request = TQPieceRequest::decode(requestPayload());
    if (!request || request->path.isEmpty())
        return replyError(TQError::AccessFailed);
    if (request->size > MaxPieceSize) {
        TQLog::error(QStringLiteral("put file piece too large. fromIP=%1 size=%2").arg(fromIP(), QString::number(request->size)));
        return replyError(TQError::AccessFailed);
    }
    const auto file = target(request->path, TQAccessRules::Operation::Write);
    if (!file)
        return;
    // Callers create the file first (command 6). The one exception is an
    // upload's part that is not there yet, made here under the rights of
    // that command, which saves a conversation per file; any other name
    // that is missing stays error 4. The bytes go straight to the
    // descriptor (pwrite), never through a buffer of the handle.
    TQFd fd = !file->exists() && isPartName(file->name) ? createPart(request->path, request->size)
                                                        : openWithRetries(*file, O_WRONLY, true);
    struct stat st{};
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return replyError(TQError::AccessFailed);
    // A file that another name also leads to (a hard link planted under
    // the name) is not written: the bytes would land in that other file.
    if (st.st_nlink != 1) {
        TQLog::error(QStringLiteral("put file refused, the file has other names. fromIP=%1 path=%2")
                         .arg(fromIP(), file->fullPath));
        return replyError(TQError::AccessFailed);
    }
    // A piece never starts past what the file and the free space can hold:
    // no peer makes a sparse file of a terabyte with one small piece.
    struct statvfs vfs{};
    const quint64 free = ::fstatvfs(fd.get(), &vfs) == 0 ? quint64(vfs.f_bavail) * vfs.f_frsize : 0;
    if (request->begin > quint64(st.st_size) + free) {
        TQLog::error(QStringLiteral("put file offset beyond the end and the free space. fromIP=%1 offset=%2")
                         .arg(fromIP(), QString::number(request->begin)));
        return replyError(TQError::AccessFailed);
    }
    auto handle = std::make_unique<QFile>();
    if (!handle->open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return replyError(TQError::AccessFailed);
    fd.release();
    m_hWriteHandle = std::move(handle);
    m_uBegin = request->begin;
    m_uSize = request->size;
    m_writeThrough = m_uSize > WholePieceLimit;
    // The buffer grows with the bytes that really come: several peers'
    // conversations served at once must not each hold a whole piece that
    // was only announced.
    m_pFileData.clear();
    m_uPos = 0;
    reply(TQPacket::PhaseContinue);
}

void TQPutFileHandler::execSub3()
{
    if (!m_hWriteHandle)
        return replyError(TQError::AccessFailed);
    const int fd = m_hWriteHandle->handle();
    const QByteArrayView chunk = requestPayload();
    const quint64 room = m_uSize - qMin(m_uPos, m_uSize);
    const auto n = qsizetype(qMin<quint64>(room, quint64(chunk.size())));
    if (n > 0 && m_writeThrough) {
        if (!TQFileWrite::writeAt(fd, chunk.data(), n, m_uBegin + m_uPos)) {
            m_hWriteHandle.reset();
            return replyError(TQError::AccessFailed);
        }
    } else if (n > 0) {
        if (quint64(m_pFileData.size()) < m_uPos + quint64(n))
            m_pFileData.resize(qsizetype(m_uPos + quint64(n)));
        memcpy(m_pFileData.data() + m_uPos, chunk.data(), size_t(n));
    }
    m_uPos += quint64(chunk.size());
    if (m_uPos < m_uSize)
        return reply(TQPacket::PhaseContinue);
    // A whole piece touches the file only now that all of it is here.
    const bool written = m_writeThrough || TQFileWrite::writeAt(fd, m_pFileData.constData(), m_pFileData.size(), m_uBegin);
    m_hWriteHandle.reset();
    m_pFileData.clear();
    if (!written)
        return replyError(TQError::AccessFailed);
    reply(TQPacket::PhaseFinish);
}
