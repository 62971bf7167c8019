#pragma once

#include "boxes/filesystemitem.h"
#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"
#include "protocol/commands/folderentries.h"

#include <QStringList>
#include <vector>

// One entry of the walk of command 5.
struct TQCopyListEntry
{
    quint64 totalSize = 0; // of every entry reported so far, this one included
    quint32 foldCount = 0;
    quint32 fileCount = 0;
    quint8 depth = 1;      // 1 for the entries of the requested folder
    quint8 type = 1;       // 1 file (aliases too), 2 folder
    QString name;

    static constexpr qsizetype fixedSize = 22;
    QByteArray encode() const;
    // None when the record is cut short or its name length does not fit.
    static std::optional<TQCopyListEntry> decode(QByteArrayView bytes);
};

// Command 5: a member's folder tree, one entry per request, depth first,
// each folder before its contents.
class TQGetFileListForCopyCommand : public TQFileCommand
{
public:
    TQGetFileListForCopyCommand() : TQFileCommand(5) {}
    ~TQGetFileListForCopyCommand() override { waitForEnd(); }

    // What this side keeps of a walk at most; a peer that sends more ends
    // the conversation with error 1.
    static constexpr qsizetype MaxCollected = 256 * 1024 * 1024;

    // sRemotePath is already in wire form.
    void begin(const QString &ip, quint32 port, const QString &sRemotePath);
    // Appends the path of every entry, in the order received.
    void getFileList(QStringList &list) const;

    quint64 fileSize() const { return m_uFileSize; }
    quint32 foldCount() const { return m_uFoldCount; }
    quint32 fileCount() const { return m_uFileCount; }

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob2(const TQPacket &response, TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QByteArray m_pFileListData; // the entries without their first 16 bytes
    QString m_sPath;
    qsizetype m_uBufSize = 1048576;
    quint64 m_uFileSize = 0;
    quint32 m_uFoldCount = 0;
    quint32 m_uFileCount = 0;
};

class TQGetFileListForCopyHandler : public TQFileHandlerBase
{
public:
    explicit TQGetFileListForCopyHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 5) {}
    ~TQGetFileListForCopyHandler() override;

    // The depth travels in one byte; folders deeper than this are reported
    // but not entered.
    static constexpr int MaxDepth = 255;

protected:
    void execSub2() override;
    void execSub3() override;

private:
    struct Level
    {
        TQFd dir; // opened by descriptor, never through a link
        TQFolderNames names;
        qsizetype index = 0;
    };
    // Reads the folder dir and goes down into it, unless it is empty.
    void enter(TQFd dir, const QString &folder);
    void advance(bool isFolder);

    // Only the folders on the way down to the current entry are held, each
    // as the packed names of its entries.
    std::vector<Level> m_levels;
    quint64 m_held = 0; // the most bytes of names held at once
    TQCopyListEntry m_counts;
};
