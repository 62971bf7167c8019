/*
 * Starts, restarts and ends the transfer of one piece of a file. begin() stores the piece and
 * redo() reuses it; both wait for the previous run before startConversation() resets the progress.
 */
#include "protocol/commands/copyfile.h"

#include <QFileInfo>
#include <QThread>

void TQCopyFileCommand::begin(const QString &ip, quint32 port, const QString &sSrcFile, const QString &sTgtFile,
                              QFile *hSrcFile, QFile *hTgtFile, quint64 uBegin, quint64 uSize, bool)
{
    // A run still going may use these fields, so it has to end before they change.
    waitForEnd();
    m_sSrcFile = sSrcFile;
    m_sTgtFile = sTgtFile;
    m_hSrcFile = hSrcFile;
    m_hTgtFile = hTgtFile;
    m_uBegin = uBegin;
    m_uSize = uSize;
    m_szIP = ip;
    m_uPort = port;
    startConversation();
}

void TQCopyFileCommand::startConversation()
{
    m_uDoneSize = 0;
    m_uPos = 0;
    m_hSelfOpenedFile.reset();
    m_uCommunicationRetryCnt = 0;
    TQCommandBase::begin(m_szIP, m_uPort);
}

void TQCopyFileCommand::redo()
{
    waitForEnd();
    startConversation();
}

void TQCopyFileCommand::end()
{
    m_hSelfOpenedFile.reset();
    TQCommandBase::end();
}

std::unique_ptr<QFile> TQCopyFileCommand::openWithRetries(const QString &path, QIODevice::OpenMode mode)
{
    // A write mode without ExistingOnly makes the file, so a missing file is then no reason to
    // stop early.
    const bool creates = (mode & QIODevice::WriteOnly) && !(mode & QIODevice::ExistingOnly);
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        auto file = std::make_unique<QFile>(path);
        if (file->open(mode))
            return file;
        // A file that is not there will not appear by waiting for it.
        if (!creates && !QFileInfo::exists(path))
            return nullptr;
        // 50 tries with 10 ms after each give up after about half a second.
        QThread::msleep(OpenPauseMs);
    }
    return nullptr;
}
