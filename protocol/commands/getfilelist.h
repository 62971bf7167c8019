#pragma once

#include "boxes/filesystemitem.h"
#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"
#include "protocol/commands/fileliststream.h"

#include <memory>
#include <optional>

// Command 3: the entries of one folder of a member, or its boxes with their
// entries, as a file-list document sent in chunks.
class TQGetFileListCommand : public TQFileCommand
{
public:
    TQGetFileListCommand() : TQFileCommand(3)
    {
        m_waitUntilDone = true;
        setTotalTimeLimit(totalTimeLimitMs());
    }

    // The largest listing this side accepts; a peer announcing more is
    // refused before anything is allocated.
    static constexpr quint32 MaxListBytes = 256u * 1024 * 1024;

    // uType: 1 the folder, 2 every box, 3 published boxes, 4 unpublished.
    void begin(const QString &ip, quint32 port, quint8 uType, const QString &sDirName);
    // The items, or none when the conversation did not complete.
    const std::optional<TQFileSystemItemList> &fileList() const { return m_fileList; }
    // The document as it arrived (tests compare it byte for byte).
    const QByteArray &data() const { return m_pData; }

    // Remote items of a file-list document whose entries lie in dir (a
    // member path, "\" or "/" separators) on the member at ip.
    static TQFileSystemItemList parseFilelist(const QString &text, const QString &dir, const QString &ip);

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob2(const TQPacket &response, TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;
    // Once the size is known, as many phase-2 requests as chunks are to come.
    bool doSubJobAhead(TQPacket &request) override;

private:
    void append(QByteArrayView chunk);

    QByteArray m_pData;
    quint8 m_uType = 1;
    QString m_sDirName;
    quint64 m_uDataLen = 0;
    bool m_bGotTotal = false;
    quint64 m_uChunkReplies = 0;
    std::optional<TQFileSystemItemList> m_fileList;
};

class TQGetFileListHandler : public TQFileHandlerBase
{
public:
    explicit TQGetFileListHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 3) {}
    ~TQGetFileListHandler() override;

protected:
    void execSub2() override;
    void execSub3() override;

private:
    // The entries of the folder dirfd (opened by the access walk), whose
    // path is folder.
    void appendFolder(TQFileListStream &list, int dirfd, const QString &folder, bool boxesOnly);
    void appendBoxes(TQFileListStream &list, quint8 type);
    void replyWithTotal();

    std::unique_ptr<TQFileListStream> m_list;
};
