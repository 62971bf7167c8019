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
    TQGetFilePropertyCommand() : TQFileCommand(4) {}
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

class TQGetFilePropertyHandler : public TQFileHandlerBase
{
public:
    explicit TQGetFilePropertyHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 4) {}
    ~TQGetFilePropertyHandler() override;

protected:
    void execSub2() override;
    void execSub3() override;
    void execSub4() override;

private:
    // Counts the folder dirfd, opened by descriptor; entries are looked at
    // and entered by name in it, never through a link.
    void countFolder(int dirfd);
    void replyRecord(quint8 phase);
    void stopCounting();

    QMutex m_lock; // the record, read by the server thread while the count adds to it
    TQFileProperty m_record;
    std::atomic<bool> m_stop{false};
    std::thread m_counter;
};
