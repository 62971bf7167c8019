#pragma once

#include "protocol/commands/copyfile.h"
#include "protocol/commands/filehandler.h"

// Command 2: write one piece into a member's file, which must exist (the
// create-file command makes it first), or be an upload's part that the
// handler makes.
class TQPutFileCommand : public TQCopyFileCommand
{
public:
    TQPutFileCommand() : TQCopyFileCommand(2) {}
    ~TQPutFileCommand() override { waitForEnd(); }

    // Reads the piece from the source first; a source that cannot be read
    // ends the command at once with lastError 4 and no conversation.
    void begin(const QString &ip, quint32 port, const QString &sSrcFile, const QString &sTgtFile, QFile *hSrcFile,
               QFile *hTgtFile, quint64 uBegin, quint64 uSize, bool bBlocking) override;
    // A put whose bytes come from the caller; redo() starts it.
    void initialize(const QString &ip, quint32 port, const QByteArray &pFileData, const QString &sTgtFile,
                    QFile *hTgtFile, quint64 uBegin, quint64 uSize, bool bBlocking);

    QFile *hSrcFile() const { return m_hSrcFile; }
    QString sSrcFile() const { return m_sSrcFile; }

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob2(const TQPacket &response, TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;
    // The chunks of the piece not sent yet, once the member has accepted it.
    bool doSubJobAhead(TQPacket &request) override;

private:
    bool readPiece();
    void nextChunk(TQPacket &request);
    void failBeforeStart();

    bool m_bDataFromCaller = false;
    QByteArray m_pFileData;
    bool m_bBlocking = false;
};

class TQPutFileHandler : public TQFileHandlerBase
{
public:
    explicit TQPutFileHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 2) {}

    // A piece up to this size is kept until it has all come and only then
    // written, so that a connection lost mid-piece leaves the file as it
    // was (this system sends 4 MiB pieces). A larger one is written chunk
    // by chunk as it comes: no conversation holds more than this.
    static constexpr quint32 WholePieceLimit = 8u * 1024 * 1024;

    // The names an upload of this software writes before the file takes
    // its own (".<name>.<tag>.part"): a put to one of them that is missing
    // makes it, where the create-file command could.
    static bool isPartName(const QByteArray &name);

protected:
    void execSub2() override;
    void execSub3() override;

private:
    // The missing part a put names, made empty; invalid (nothing made) when
    // the create-file command would refuse it or the piece does not fit.
    TQFd createPart(const QString &wirePath, quint32 pieceSize);

    bool m_writeThrough = false;
};
