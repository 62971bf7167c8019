#pragma once

#include "protocol/commands/filecommand.h"

#include <QFile>
#include <QString>
#include <atomic>
#include <memory>

// Base of get file and put file: one piece of a file, given by its start
// offset and length, moved in one conversation on a thread of its own.
// Callers follow isEnd() and read doneSize() for progress.
class TQCopyFileCommand : public TQFileCommand
{
public:
    // How often and how far apart a file is tried before it counts as
    // inaccessible; rides over brief locks held by other programs.
    static constexpr int OpenAttempts = 50;
    static constexpr int OpenPauseMs = 10;

    // hSrcFile, hTgtFile: already open files used instead of the paths (not
    // owned). The blocking flag has no effect: transfers always run on
    // their own thread.
    virtual void begin(const QString &ip, quint32 port, const QString &sSrcFile, const QString &sTgtFile,
                       QFile *hSrcFile, QFile *hTgtFile, quint64 uBegin, quint64 uSize, bool bBlocking);
    void redo() override;
    void end() override;

    quint64 doneSize() const { return m_uDoneSize; }

    // Opens path within OpenAttempts tries; null when every try failed.
    static std::unique_ptr<QFile> openWithRetries(const QString &path, QIODevice::OpenMode mode);

protected:
    explicit TQCopyFileCommand(quint8 type) : TQFileCommand(type) {}
    void startConversation();

    QString m_sSrcFile;
    QString m_sTgtFile;
    QFile *m_hSrcFile = nullptr;
    QFile *m_hTgtFile = nullptr;
    quint64 m_uBegin = 0;
    quint64 m_uSize = 0;
    std::atomic<quint64> m_uDoneSize{0};
    quint64 m_uPos = 0;
    std::unique_ptr<QFile> m_hSelfOpenedFile;
    qint64 m_uCommunicationRetryCnt = 0;
};
