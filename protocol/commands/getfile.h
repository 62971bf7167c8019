#pragma once

#include "protocol/commands/copyfile.h"
#include "protocol/commands/filehandler.h"

// Command 1: fetch one piece of a member's file into a local file.
class TQGetFileCommand : public TQCopyFileCommand
{
public:
    TQGetFileCommand() : TQCopyFileCommand(1) {}
    ~TQGetFileCommand() override { waitForEnd(); }

    using TQCopyFileCommand::begin;
    // sSrcFile: the member's file; sTgtFile: the local file (empty: the
    // piece is fetched and written nowhere).
    void begin(const QString &ip, quint32 port, const QString &sSrcFile, const QString &sTgtFile, QFile *hSrcFile,
               QFile *hTgtFile, quint64 uBegin, quint64 uSize);

    const QByteArray &fileData() const { return m_pFileData; }
    // Requests go ahead only for the chunks within this many bytes of the
    // piece, those the member is known to hold (a piece asked past what a
    // listing showed may end early, and the requests past its end would
    // only draw empty replies); the piece's length unless set (before begin).
    void setAheadWithin(quint64 bytes) { m_uAheadWithin = bytes; }

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob2(const TQPacket &response, TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;
    // The chunks of the piece: once the member has accepted the request,
    // as many phase-2 requests as chunks are to come.
    bool doSubJobAhead(TQPacket &request) override;

private:
    bool collect(QByteArrayView chunk);
    bool writePiece();

    QByteArray m_pFileData;
    bool m_bAccepted = false; // the first reply came: the piece is being served
    quint64 m_uChunkReplies = 0;
    quint64 m_uAheadWithin = ~quint64(0);
};

// Serves a piece chunk by chunk, each read from the file as it is sent: a
// conversation holds one chunk (64 KiB), not the piece, however many are
// served at once.
class TQGetFileHandler : public TQFileHandlerBase
{
public:
    explicit TQGetFileHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 1) {}

protected:
    void execSub2() override;
    void execSub3() override;

private:
    TQFd m_file;             // open from the request to the last chunk
    bool m_chunkRead = false; // the next chunk is in m_pFileData already
};
