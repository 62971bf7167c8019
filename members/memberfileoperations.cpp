/*
 * Carries out file operations on another member's device, each as one protocol command sent to the
 * member's address and the configured sharing port. install() hands a single instance to the file
 * operation manager. The methods follow one path: begin the command, read its error code, then
 * answer with a result or turn the code into a text, which some show in an alert and listFolder
 * puts into its result.
 */
#include "members/memberfileoperations.h"
#include "core/text.h"
#include "protocol/errors.h"

#include "boxes/fileoperationmanager.h"
#include "core/alert.h"
#include "core/config.h"
#include "protocol/commands/createfile.h"
#include "protocol/commands/createlink.h"
#include "protocol/commands/deletefile.h"
#include "protocol/commands/getdiskcapacity.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/renamefile.h"

namespace {

// Accepts both kinds of separator and ignores trailing ones: "a\b/" gives "b". A path that is only
// "/" gives an empty name.
QString lastComponent(const QString &path)
{
    QString p = QString(path).replace(u'\\', u'/');
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

quint32 port() { return quint32(TQConfig::sharingPort()); }

void showError(const QString &message)
{
    TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), message, QStringLiteral("OK"));
}

} // namespace

void TQMemberFileOperations::install()
{
    // Static because the manager is given its address; the object has to exist for as long as
    // operations can be called.
    static TQMemberFileOperations instance;
    TQFileOperationManager::setRemoteOperations(&instance);
}

// Only builds the text and shows nothing, so the delivery ledger can use it too: it stores the
// text as the reason of a refused chat message. Codes without a case get the general text, so the
// answer is not empty.
QString TQMemberFileOperations::commandErrorMessage(int code)
{
    switch (code) {
    case 2: return QT_TRANSLATE_NOOP("core", "通信エラーが発生しました。\nメンバーと応答が取れなくなっている可能性があります。");
    case 3: return QT_TRANSLATE_NOOP("core", "そのファイル、またはフォルダーは既に存在しません。");
    case 4: return QT_TRANSLATE_NOOP("core", "ファイルにアクセスする権限がありません。");
    case 5: return QT_TRANSLATE_NOOP("core", "そのファイル、またはフォルダーは既に存在します。\n別の名前を入力してください。");
    case 16: return QT_TRANSLATE_NOOP("core", "そのフォルダーは空ではありません。");
    case 18: return QT_TRANSLATE_NOOP("core", "ファイルまたはフォルダー名が長すぎます。");
    case 19: return QT_TRANSLATE_NOOP("core", "このファイルは他のユーザーが使用中のため、編集できません。\nファイルの使用を終了後に再度実行してください。");
    case 20: return QT_TRANSLATE_NOOP("core", "ヴェルモラデバイスの空き容量が足りません。");
    case 21: return QT_TRANSLATE_NOOP("core", "メンバーの応答が制限時間内に終わりませんでした。");
    case 22: return QT_TRANSLATE_NOOP("core", "メンバーから求めた以上のデータが届きました。");
    default: return QT_TRANSLATE_NOOP("core", "エラーが発生しました。");
    }
}

void TQMemberFileOperations::showCommandError(int code) { showError(commandErrorMessage(code)); }

std::optional<QString> TQMemberFileOperations::renameFile(const QString &path, const QString &toPath,
                                                          const QString &ipAddress, bool displayError)
{
    TQRenameFileCommand command;
    // Only the last part of toPath is sent, so a folder given in it has no effect on the request.
    command.begin(ipAddress, port(), path, lastComponent(toPath));
    if (command.lastError() != 0) {
        if (displayError)
            showCommandError(command.lastError());
        return std::nullopt;
    }
    return path;
}

QList<TQFileSystemItemPtr> TQMemberFileOperations::removeFiles(const QList<TQFileSystemItemPtr> &items,
                                                               const QString &ipAddress, bool displayError)
{
    QList<TQFileSystemItemPtr> removed;
    // One command per item, in the order given. With displayError set, a code other than 0 or 3
    // shows its message and ends the loop, so the answer holds just the items before that one.
    for (const TQFileSystemItemPtr &item : items) {
        TQDeleteFileCommand command;
        command.begin(ipAddress, port(), item->fullPath(), item->isDir() ? 2 : 1);
        const int error = command.lastError();
        // An entry that is already gone counts as removed.
        if (error != 0 && error != 3 && displayError) {
            showCommandError(error);
            break;
        }
        removed << item;
    }
    return removed;
}

TQFileSystemItemPtr TQMemberFileOperations::makeDirectory(const QString &path, bool autoname, bool,
                                                          const QString &ipAddress)
{
    // The member decides about hiding; the flag does not travel.
    TQCreateFileCommand command;
    command.begin(ipAddress, port(), autoname, false, 2, 0, path);
    // There is no displayError here: a failure is shown each time, and the null result tells the
    // caller that no folder item exists.
    if (command.lastError() != 0) {
        showCommandError(command.lastError());
        return nullptr;
    }
    return command.makeResultItem();
}

std::optional<QString> TQMemberFileOperations::makeAlias(const QString &path, const QString &targetDirectoryPath,
                                                         const QString &ipAddress, bool displayError)
{
    // The link gets the manager's alias name for the original's last component and is placed in
    // the target folder; the same path is answered on success.
    const QString aliasPath = targetDirectoryPath + u'/' + TQFileOperationManager::aliasName(lastComponent(path));
    TQCreateLinkCommand command;
    command.begin(ipAddress, port(), path, aliasPath, 1);
    if (command.lastError() != 0) {
        if (displayError)
            showCommandError(command.lastError());
        return std::nullopt;
    }
    return aliasPath;
}

std::optional<quint64> TQMemberFileOperations::freeSpace(const QString &path, const QString &ipAddress)
{
    TQGetDiskCapacityCommand command;
    // Set before begin() because the error and the sizes are read right after it.
    command.setWaitUntilDone(true);
    command.begin(ipAddress, port(), path);
    // A member without a drive answers no sizes at all.
    if (command.lastError() != 0 || command.totalSize() == 0)
        return std::nullopt;
    // 0 is a real answer here, a full drive; an unknown size is the empty optional above, so
    // callers must keep the two apart.
    return command.freeSize();
}

namespace {

// A file-list command that also stops when the listing's caller gives up:
// the caller's flag is the one every receive watches.
class TQCancellableFileList : public TQGetFileListCommand
{
public:
    explicit TQCancellableFileList(const std::atomic<bool> *cancel) : m_external(cancel) {}

protected:
    bool readData(char *buffer, qsizetype length, const std::atomic<bool> *cancel) override
    {
        // The caller's flag replaces the one the command passes in; without a caller's flag the
        // command's own stays in use.
        return TQGetFileListCommand::readData(buffer, length, m_external ? m_external : cancel);
    }

private:
    // Not owned: the flag must outlive the command. It is atomic so that another thread can set it
    // while a receive is running.
    const std::atomic<bool> *m_external;
};

} // namespace

// Separate from commandErrorMessage because a listing can be cancelled (8), which has its own text
// here. Code 1, used for a missing list, falls to the general text.
QString TQMemberFileOperations::listingErrorMessage(int code)
{
    switch (code) {
    case 3: return QT_TRANSLATE_NOOP("core", "そのファイル、またはフォルダーは既に存在しません。");
    case 2: return QT_TRANSLATE_NOOP("core", "通信エラーが発生しました。\nメンバーと応答がとれなくなっている可能性があります。");
    case 8: return QT_TRANSLATE_NOOP("core", "キャンセルされました。");
    case 21: return QT_TRANSLATE_NOOP("core", "メンバーの応答が制限時間内に終わりませんでした。");
    default: return QT_TRANSLATE_NOOP("core", "エラーが発生しました。");
    }
}

TQFolderListResult TQMemberFileOperations::listFolder(const QString &path, const QString &ipAddress,
                                                      const std::atomic<bool> *cancel)
{
    // A listing cancelled before it starts opens no conversation.
    if (cancel && cancel->load())
        return TQFolderListResult::failure(8, listingErrorMessage(8));
    TQCancellableFileList command(cancel);
    command.begin(ipAddress, port(), path.isEmpty() ? 3 : 1, path);
    // A conversation cut short by the flag ends in whatever a broken
    // receive gives; the caller asked for it, so it is told as cancelled.
    int code = command.lastError();
    // Tested after the conversation and before the code is looked at, so the flag outweighs any
    // result: even a list that arrived complete is reported as cancelled when the flag was set by
    // then.
    if (cancel && cancel->load())
        code = 8;
    // Which member kept the listing going past its limit, on a line of its own.
    if (code == TQError::TimeLimit)
        return TQFolderListResult::failure(code, listingErrorMessage(code) + u'\n' + ipAddress);
    if (code != 0)
        return TQFolderListResult::failure(code, listingErrorMessage(code));
    // A conversation that broke off without an error code leaves no list.
    if (!command.fileList())
        return TQFolderListResult::failure(1, listingErrorMessage(1));
    return {0, {}, *command.fileList()};
}

QList<TQFileSystemItemPtr> TQMemberFileOperations::listFiles(const QString &path, const QString &ipAddress)
{
    // Passes no flag, so this listing can't be cancelled by the caller. A failure is shown in an
    // alert, since the returned list alone can't tell it from an empty folder.
    const TQFolderListResult result = listFolder(path, ipAddress, nullptr);
    if (!result.ok())
        showError(result.message);
    return result.items;
}
