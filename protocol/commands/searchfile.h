#pragma once

#include "boxes/filesearch.h"
#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

#include <optional>

// Command 11: the items below a member's folder whose names match a search
// condition, as a search-result document sent in chunks. Other peers send
// it; this system's own calling side exists for tests and tools.
class TQSearchFileCommand : public TQFileCommand
{
public:
    TQSearchFileCommand() : TQFileCommand(11)
    {
        m_waitUntilDone = true;
        setTotalTimeLimit(totalTimeLimitMs());
    }

    void begin(const QString &ip, quint32 port, const QString &sDirName, const QString &sCondition);
    // The search-result document, or none when the conversation did not complete.
    const std::optional<QString> &result() const { return m_result; }

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob2(const TQPacket &response, TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QString m_sDirName;
    QString m_sCondition;
    QByteArray m_pData;
    quint64 m_uDataLen = 0;
    bool m_bGotTotal = false;
    std::optional<QString> m_result;
};

class TQSearchFileHandler : public TQFileHandlerBase
{
public:
    explicit TQSearchFileHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 11) {}
    // Folders deeper than this below the searched one are not entered.
    static constexpr int MaxDepth = 255;

protected:
    void execSub2() override;
    void execSub3() override;

private:
    void searchFolder(const TQFileSearch::Matcher &matcher, int dirfd, const QString &folder, int depth,
                      bool boxesOnly, QString &text);
};
