/*
 * Carries out a copy job's file operations as conversations with one member, at the address given
 * and the sharing port read at construction. Operations return 0 or an error code, which
 * errorMessage() turns into text. fetchPiece() and sendPiece() report their replies to one shared
 * watch, and servesSeveral() answers from what it saw.
 */
#pragma once

#include "members/copyjobendpoint.h"

#include <memory>

// A member reached through the sharing commands on the sharing port: the
// file list, create, delete, rename, type, properties and disk capacity,
// and get and put file one piece per command.
class TQMemberCopyEndpoint : public TQCopyEndpoint
{
public:
    explicit TQMemberCopyEndpoint(const QString &ipAddress);
    ~TQMemberCopyEndpoint() override;

    static std::unique_ptr<TQCopyEndpoint> make(const QString &ipAddress);

    QString ipAddress() const override { return m_ip; }
    // Only the pointer is kept, so the flag must outlive the calls that hand it to their commands.
    void setStopFlag(const std::atomic<bool> *stop) override { m_stop = stop; }
    int list(const QString &folder, TQFileSystemItemList &entries) override;
    int create(const QString &path, bool isFolder, quint64 size, bool autoname, TQFileSystemItemPtr &made) override;
    int remove(const QString &path, bool isFolder) override;
    // With received set, a piece may end early and received tells how much came; without it,
    // anything other than length bytes is an error. localFd is left open for its owner.
    int fetchPiece(const QString &memberPath, const QString &localPath, int localFd, quint64 offset,
                   quint32 length, const Progress &progress, quint32 *received = nullptr) override;
    int sendPiece(const QString &localPath, const QString &memberPath, quint64 offset, quint32 length,
                  const Progress &progress) override;
    int type(const QString &path, int &kind) override;
    int createOver(const QString &path, quint64 size) override;
    int rename(const QString &path, const QString &newName) override;
    int fileSize(const QString &path, quint64 &size, bool &isFolder) override;
    int capacity(const QString &path, quint64 &total, quint64 &free) override;
    int readPiece(const QString &memberPath, quint64 offset, quint32 length, QByteArray &bytes) override;
    int linkTarget(const QString &path, QString &target) override;
    QString errorMessage(int code) const override;
    bool servesSeveral() const override;

    class Watch;

private:
    QString m_ip;
    quint32 m_port;
    const std::atomic<bool> *m_stop = nullptr;
    // Watch is complete only in the source file, so the destructor has to be defined there.
    std::unique_ptr<Watch> m_watch;
};
