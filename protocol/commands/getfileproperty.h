#pragma once

#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"
#include "protocol/packet.h"

#include <QMutex>
#include <atomic>
#include <thread>

// Command 4: the properties of a member's file or folder; a folder's
// contents are counted while the caller keeps asking.
class TQGetFilePropertyCommand : public TQFileCommand
{
public:
    TQGetFilePropertyCommand() : TQFileCommand(4) { setTotalTimeLimit(totalTimeLimitMs()); }
    ~TQGetFilePropertyCommand() override { waitForEnd(); }

    void begin(const QString &ip, quint32 port, const QString &sRemoteFilePath);
    TQFileProperty fileProperty() const;

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob2(const TQPacket &response, TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    void take(const TQPacket &response);

    QString m_sFilePath;
    mutable QMutex m_lock;
    TQFileProperty m_FileProperty;
};

// The count walks the folder with one open folder per level and nothing
// else kept, never through a symbolic link, at most MaxDepth levels down (a
// folder deeper than that counts as one entry, as an unreadable one does)
// and over at most MaxEntries entries (then the count is over), so that a
// mount point looping back into its own tree ends too.
class TQGetFilePropertyHandler : public TQFileHandlerBase
{
public:
    explicit TQGetFilePropertyHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 4) {}
    ~TQGetFilePropertyHandler() override;

    static constexpr size_t MaxDepth = 255;
    static constexpr quint64 MaxEntries = 10'000'000;

protected:
    void execSub2() override;
    void execSub3() override;
    void execSub4() override;

private:
    // Counts the folder dirfd, opened by the access walk; entries are
    // looked at and entered by name in their folder's descriptor.
    void countFolder(int dirfd);
    void addFile(quint64 size);
    void addFolder();
    void replyRecord(quint8 phase);
    // Ends a count still running and waits for its thread; a later request
    // of the same conversation starts afresh.
    void stopCounting();

    QMutex m_lock; // the record, read by the server thread while the count adds to it
    TQFileProperty m_record;
    // Set to end the count, and by the count when it is over.
    std::atomic<bool> m_stop{false};
    std::thread m_counter; // the one count of this handler; joined before another starts
};
