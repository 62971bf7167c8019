#include "members/copyjobmember.h"

#include "members/memberfileoperations.h"
#include "core/config.h"
#include "core/log.h"
#include "core/xmlparser.h"
#include "protocol/commands/createfile.h"
#include "protocol/commands/deletefile.h"
#include "protocol/commands/getdiskcapacity.h"
#include "protocol/commands/getlinkinfo.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getfileproperty.h"
#include "protocol/commands/getfiletype.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/putfile.h"
#include "protocol/commands/renamefile.h"
#include "protocol/errors.h"

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// Pieces up to this size travel on the calling thread: they take a moment
// on any link, so progress within them would show nothing, and a thread
// per piece costs more than the piece itself when files are small.
constexpr quint32 SmallPiece = 256 * 1024;

// How often progress is told while a large piece travels.
constexpr auto ProgressEvery = std::chrono::milliseconds(20);

// A transfer command that wakes whoever follows it the moment it ends, so
// that no time is lost between its end and the next piece.
template<class Command>
class TQWakingCommand : public Command
{
public:
    ~TQWakingCommand() override { this->waitForEnd(); }

    void end() override
    {
        Command::end();
        std::lock_guard locker(m_lock);
        m_ended = true;
        m_wake.notify_all();
    }
    // True once the conversation has ended; waits at most limit for it.
    bool waitEnded(std::chrono::milliseconds limit)
    {
        std::unique_lock locker(m_lock);
        return m_wake.wait_for(locker, limit, [this] { return m_ended; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_ended = false;
};

} // namespace

// The replies of one member's conversations as they come. A member that
// serves one connection at a time answers the next conversation only once
// the one before has had its last reply; a reply to one conversation that
// falls between two replies of another shows a member serving several at
// once. Seen twice, for a thread that took its time over a reply that had
// come in order.
class TQMemberCopyEndpoint::Watch
{
public:
    void replied(const void *conversation, bool last)
    {
        std::lock_guard locker(m_lock);
        const auto it = m_midway.find(conversation);
        if (it != m_midway.end() && it->second && ++m_seen >= 2)
            m_several = true;
        for (auto &[other, sawReply] : m_midway)
            if (other != conversation)
                sawReply = true;
        if (last)
            m_midway.erase(conversation);
        else if (it == m_midway.end())
            m_midway.emplace(conversation, false);
        else
            it->second = false;
    }
    void ended(const void *conversation)
    {
        std::lock_guard locker(m_lock);
        m_midway.erase(conversation);
    }
    bool several() const { return m_several; }

private:
    std::mutex m_lock;
    // Conversations between their first and last reply, and whether another
    // conversation had a reply since their own last one.
    std::map<const void *, bool> m_midway;
    int m_seen = 0;
    std::atomic<bool> m_several{false};
};

namespace {

// A command whose replies a watch sees.
template<class Command>
class TQWatchedCommand : public Command
{
public:
    void watchWith(TQMemberCopyEndpoint::Watch *watch) { m_watch = watch; }
    void end() override
    {
        if (m_watch)
            m_watch->ended(this);
        Command::end();
    }

protected:
    bool doSubJob2(const TQPacket &response, TQPacket &request) override
    {
        if (m_watch)
            m_watch->replied(this, false);
        return Command::doSubJob2(response, request);
    }
    bool doSubJob3(const TQPacket &response, TQPacket &request) override
    {
        if (m_watch)
            m_watch->replied(this, true);
        return Command::doSubJob3(response, request);
    }

private:
    TQMemberCopyEndpoint::Watch *m_watch = nullptr;
};

// A get that knows whether the member's last reply came. A conversation
// cut off before it ends without a code of its own, and must not pass for
// a piece that ended early where the file does.
class TQRepliedGetCommand : public TQWatchedCommand<TQGetFileCommand>
{
public:
    bool replied() const { return m_replied; }

protected:
    bool doSubJob3(const TQPacket &response, TQPacket &request) override
    {
        m_replied = TQWatchedCommand<TQGetFileCommand>::doSubJob3(response, request);
        return m_replied;
    }

private:
    std::atomic<bool> m_replied{false};
};

// mayEndEarly: a piece asked of a member's file may end where the file
// does; the caller looks at how much came.
template<class Command>
int resultOf(const Command &command, quint32 length, bool mayEndEarly = false)
{
    if (command.lastError() != 0)
        return command.lastError();
    if constexpr (requires { command.replied(); }) {
        if (mayEndEarly && !command.replied())
            return TQError::Failed;
    }
    // A conversation cut short without a code must not pass for a whole piece.
    if (command.doneSize() != length && !mayEndEarly)
        return TQError::Failed;
    return 0;
}

// Runs one piece to its end; begin starts the command's conversation.
template<class Command, class Begin>
int transfer(quint32 length, const TQCopyEndpoint::Progress &progress, const Begin &begin,
             quint32 *received = nullptr)
{
    TQWakingCommand<Command> command;
    command.setWaitUntilDone(length <= SmallPiece);
    begin(command);
    while (!command.waitEnded(ProgressEvery))
        if (progress)
            progress(command.doneSize());
    command.waitForEnd();
    const int code = resultOf(command, length, received != nullptr);
    if (received)
        *received = quint32(command.doneSize());
    if (code == 0 && progress)
        progress(command.doneSize());
    return code;
}

bool isFileList(const QString &text)
{
    TQXmlParser parser;
    const auto tree = parser.dictionaryForXMLString(text);
    return tree && !parser.parseError() && tree->contains(QStringLiteral("file_list"));
}

} // namespace

TQMemberCopyEndpoint::TQMemberCopyEndpoint(const QString &ipAddress)
    : m_ip(ipAddress), m_port(quint32(TQConfig::sharingPort())), m_watch(std::make_unique<Watch>())
{
}

TQMemberCopyEndpoint::~TQMemberCopyEndpoint() = default;

std::unique_ptr<TQCopyEndpoint> TQMemberCopyEndpoint::make(const QString &ipAddress)
{
    return std::make_unique<TQMemberCopyEndpoint>(ipAddress);
}

int TQMemberCopyEndpoint::list(const QString &folder, TQFileSystemItemList &entries)
{
    TQGetFileListCommand command;
    command.setStopFlag(m_stop);
    command.begin(m_ip, m_port, folder.isEmpty() ? 3 : 1, folder);
    if (command.lastError() != 0)
        return command.lastError();
    if (!command.fileList())
        return TQError::Failed;
    entries = *command.fileList();
    // A document that is no file list reads as no entries, which would pass
    // a folder whose contents are unknown for an empty one.
    if (entries.isEmpty() && !isFileList(TQPayload::readText(command.data())))
        return TQError::Failed;
    return 0;
}

int TQMemberCopyEndpoint::create(const QString &path, bool isFolder, quint64 size, bool autoname,
                                 TQFileSystemItemPtr &made)
{
    TQCreateFileCommand command;
    command.setStopFlag(m_stop);
    command.begin(m_ip, m_port, autoname, false, isFolder ? 2 : 1, isFolder ? 0 : size, path);
    if (command.lastError() != 0)
        return command.lastError();
    made = command.makeResultItem();
    return 0;
}

int TQMemberCopyEndpoint::remove(const QString &path, bool isFolder)
{
    TQDeleteFileCommand command;
    command.setStopFlag(m_stop);
    command.begin(m_ip, m_port, path, isFolder ? 2 : 1);
    return command.lastError();
}

int TQMemberCopyEndpoint::fetchPiece(const QString &memberPath, const QString &localPath, int localFd,
                                     quint64 offset, quint32 length, const Progress &progress, quint32 *received)
{
    // The file stays open with its owner; written straight through.
    QFile local;
    const bool opened = localFd >= 0
                        && local.open(localFd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                                      QFileDevice::DontCloseHandle);
    return transfer<TQRepliedGetCommand>(
        length, progress,
        [&](TQRepliedGetCommand &command) {
            command.watchWith(m_watch.get());
            // A piece that may end early asks one byte past what the listing
            // showed, or for what lies beyond it.
            if (received)
                command.setAheadWithin(length - 1);
            command.setStopFlag(m_stop);
            command.begin(m_ip, m_port, memberPath, localPath, nullptr, opened ? &local : nullptr, offset, length);
        },
        received);
}

int TQMemberCopyEndpoint::sendPiece(const QString &localPath, const QString &memberPath, quint64 offset,
                                    quint32 length, const Progress &progress)
{
    return transfer<TQWatchedCommand<TQPutFileCommand>>(length, progress, [&](auto &command) {
        command.watchWith(m_watch.get());
        command.setStopFlag(m_stop);
        command.begin(m_ip, m_port, localPath, memberPath, nullptr, nullptr, offset, length, true);
    });
}

int TQMemberCopyEndpoint::type(const QString &path, int &kind)
{
    TQGetFileTypeCommand command;
    command.setStopFlag(m_stop);
    command.begin(m_ip, m_port, path);
    command.waitForEnd();
    if (command.lastError() != 0)
        return command.lastError();
    kind = command.type() == 2 ? 2 : 1;
    return 0;
}

int TQMemberCopyEndpoint::createOver(const QString &path, quint64 size)
{
    TQCreateFileCommand command;
    command.setStopFlag(m_stop);
    command.begin(m_ip, m_port, false, true, 1, size, path);
    return command.lastError();
}

int TQMemberCopyEndpoint::rename(const QString &path, const QString &newName)
{
    TQRenameFileCommand command;
    command.setStopFlag(m_stop);
    command.begin(m_ip, m_port, path, newName);
    return command.lastError();
}

int TQMemberCopyEndpoint::fileSize(const QString &path, quint64 &size, bool &isFolder)
{
    TQGetFilePropertyCommand command;
    command.setStopFlag(m_stop);
    command.begin(m_ip, m_port, path);
    command.waitForEnd();
    if (command.lastError() != 0)
        return command.lastError();
    const TQFileProperty p = command.fileProperty();
    // A missing path is answered as a file of size -1.
    if (p.uType() != TQFileProperty::TypeFolder && p.uSize() == ~quint64(0))
        return TQError::NotFound;
    isFolder = p.uType() == TQFileProperty::TypeFolder;
    size = p.uSize();
    return 0;
}

int TQMemberCopyEndpoint::capacity(const QString &path, quint64 &total, quint64 &free)
{
    TQGetDiskCapacityCommand command;
    command.setStopFlag(m_stop);
    command.begin(m_ip, m_port, path);
    command.waitForEnd();
    if (command.lastError() != 0)
        return command.lastError();
    total = command.totalSize();
    free = command.freeSize();
    return 0;
}

int TQMemberCopyEndpoint::readPiece(const QString &memberPath, quint64 offset, quint32 length, QByteArray &bytes)
{
    TQGetFileCommand command;
    command.setStopFlag(m_stop);
    command.setWaitUntilDone(true);
    // No local target: the piece stays with the command.
    command.begin(m_ip, m_port, memberPath, QString(), nullptr, nullptr, offset, length);
    command.waitForEnd();
    const int code = resultOf(command, length);
    if (code == 0)
        bytes = command.fileData();
    return code;
}

int TQMemberCopyEndpoint::linkTarget(const QString &path, QString &target)
{
    TQGetLinkInfoCommand command;
    command.begin(m_ip, m_port, path);
    command.waitForEnd();
    if (command.lastError() != 0)
        return command.lastError();
    // A member names the target from its drive's top, with either separator.
    QString p = command.path();
    p.replace(u'\\', u'/');
    if (p.isEmpty())
        return TQError::Failed;
    target = p.startsWith(u'/') ? p : u'/' + p;
    return 0;
}

bool TQMemberCopyEndpoint::servesSeveral() const { return m_watch->several(); }

QString TQMemberCopyEndpoint::errorMessage(int code) const
{
    // Which member kept its answer going past the limit, on a line of its own.
    if (code == TQError::TimeLimit)
        return TQMemberFileOperations::commandErrorMessage(code) + u'\n' + m_ip;
    return TQMemberFileOperations::commandErrorMessage(code);
}
