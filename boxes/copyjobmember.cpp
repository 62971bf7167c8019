/*
 * Carries out the member side of a copy job by sending protocol commands to one address and port.
 * Listing, creating and removing take their outcome from lastError right after begin. Piece
 * transfers can still be running at that point, so they go through follow, which polls until the
 * end and then judges the result. Failures return as nonzero codes, which errorMessage turns into
 * text for the user.
 */
#include "boxes/copyjobmember.h"

#include "boxes/memberfileoperations.h"
#include "core/config.h"
#include "core/log.h"
#include "protocol/commands/createfile.h"
#include "protocol/commands/deletefile.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/putfile.h"
#include "protocol/errors.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Follows a transfer until it ends. The looks start close together and
// spread out to every millisecond: a small file's piece ends within a fraction of
// a millisecond, and time spent waiting for the next look after its end is
// lost between pieces, file after file.
template<class Command>
int follow(Command &command, quint32 length, const TQCopyEndpoint::Progress &progress)
{
    auto pause = std::chrono::microseconds(20);
    while (!command.isEnd()) {
        if (progress)
            progress(command.doneSize());
        std::this_thread::sleep_for(pause);
        // The waits run 20, 40, 80, 160, 320 and 640 microseconds; the next doubling, 1280, is
        // capped at 1000. The explicit type lets min compare two different duration units.
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(1));
    }
    // Checked before the size, so a specific code wins over the general Failed below.
    if (command.lastError() != 0)
        return command.lastError();
    // A conversation cut short without a code must not pass for a whole piece.
    if (command.doneSize() != length)
        return TQError::Failed;
    // The loop may end with the last bytes unreported, or before reporting anything, so the full
    // length is reported here.
    if (progress)
        progress(command.doneSize());
    return 0;
}

} // namespace

// The port is read once, so a later configuration change does not reach an existing endpoint.
TQMemberCopyEndpoint::TQMemberCopyEndpoint(const QString &ipAddress)
    : m_ip(ipAddress), m_port(quint32(TQConfig::sharingPort()))
{
}

std::unique_ptr<TQCopyEndpoint> TQMemberCopyEndpoint::make(const QString &ipAddress)
{
    return std::make_unique<TQMemberCopyEndpoint>(ipAddress);
}

int TQMemberCopyEndpoint::list(const QString &folder, TQFileSystemItemList &entries)
{
    TQGetFileListCommand command;
    command.begin(m_ip, m_port, folder.isEmpty() ? 3 : 1, folder);
    if (command.lastError() != 0)
        return command.lastError();
    // No code but no list is still a failure; otherwise it would look like an empty folder.
    if (!command.fileList())
        return TQError::Failed;
    entries = *command.fileList();
    return 0;
}

int TQMemberCopyEndpoint::create(const QString &path, bool isFolder, quint64 size, bool autoname,
                                 TQFileSystemItemPtr &made)
{
    TQCreateFileCommand command;
    command.begin(m_ip, m_port, autoname, false, isFolder ? 2 : 1, isFolder ? 0 : size, path);
    if (command.lastError() != 0)
        return command.lastError();
    made = command.makeResultItem();
    return 0;
}

int TQMemberCopyEndpoint::remove(const QString &path, bool isFolder)
{
    TQDeleteFileCommand command;
    command.begin(m_ip, m_port, path, isFolder ? 2 : 1);
    return command.lastError();
}

int TQMemberCopyEndpoint::fetchPiece(const QString &memberPath, const QString &localPath, quint64 offset,
                                     quint32 length, const Progress &progress)
{
    TQGetFileCommand command;
    command.begin(m_ip, m_port, memberPath, localPath, nullptr, nullptr, offset, length);
    return follow(command, length, progress);
}

int TQMemberCopyEndpoint::sendPiece(const QString &localPath, const QString &memberPath, quint64 offset,
                                    quint32 length, const Progress &progress)
{
    TQPutFileCommand command;
    command.begin(m_ip, m_port, localPath, memberPath, nullptr, nullptr, offset, length, true);
    // An error alone does not return here: a command still running goes to follow, which waits for
    // its end and then returns the code.
    if (command.lastError() != 0 && command.isEnd())
        return command.lastError();
    return follow(command, length, progress);
}

QString TQMemberCopyEndpoint::errorMessage(int code) const
{
    return TQMemberFileOperations::commandErrorMessage(code);
}
