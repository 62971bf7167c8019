#include "boxes/fileoperationmanager.h"
#include "core/text.h"

#include "boxes/atomicwrite.h"
#include "boxes/hiddenflag.h"
#include "boxes/remotefileoperations.h"
#include "core/alert.h"
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Atomic because it may be installed on one thread while operations on another read it.
std::atomic<TQRemoteFileOperations *> remote{nullptr};

// Reads the errno left by the last failed call, so it must be used before another system call can
// change it.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }
QByteArray native(const QString &path) { return QFile::encodeName(path); }
QString lastComponent(const QString &path) { return QFileInfo(path).fileName(); }

void showError(const TQText &message)
{
    TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), message, QStringLiteral("OK"));
}

// Refuses to replace anything that appeared at the target after the
// caller's check; file systems without that flag fall back to a plain rename.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean the file system or kernel does not offer the flag. Other errors,
    // above all EEXIST, must not reach the plain rename, which would replace the target.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    return ::rename(from.constData(), to.constData());
}

// mkdir -p, each level with the requested mode 0777.
bool makeFolders(const QString &path, QString &error)
{
    // Works from the leaf upwards: for "/a/b/c" with only "/a" present, it recurses to "/a", finds
    // it, then makes "/a/b" and finally "/a/b/c". stat follows links, so a link to a folder counts
    // as a folder.
    const QByteArray p = native(path);
    struct stat st{};
    if (::stat(p.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        // Something other than a folder holds the name. No call has failed here, so the error text
        // is built from EEXIST directly.
        error = QString::fromLocal8Bit(std::strerror(EEXIST));
        return false;
    }
    const QString parent = QFileInfo(path).path();
    // The root is its own parent, and comparing the two stops the recursion there.
    if (parent != path && !parent.isEmpty() && !makeFolders(parent, error))
        return false;
    // EEXIST is accepted if a folder is there now: another process may have made it since the
    // first stat, or a trailing slash may have made the parent step create this same folder.
    if (::mkdir(p.constData(), 0777) == 0 || (errno == EEXIST && ::stat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode)))
        return true;
    error = errnoText();
    return false;
}

TQFileSystemItemPtr itemForPath(const QString &path, const QString &ipAddress)
{
    // Fills in the path, name and address without looking at the disk, which is enough for a
    // removal request.
    auto item = std::make_shared<TQFileSystemItem>();
    item->setFullPath(path);
    item->setRelativePath(lastComponent(path));
    item->setIpAddress(ipAddress);
    return item;
}

} // namespace

QString TQFileOperationManager::joinPath(const QString &folder, const QString &name)
{
    // Avoids a doubled separator: "/" and "a" give "/a".
    return folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}

// remoteFor hands out the raw pointer, so an object that is replaced or cleared here must outlive
// the operations already using it.
void TQFileOperationManager::setRemoteOperations(TQRemoteFileOperations *r) { remote = r; }
TQRemoteFileOperations *TQFileOperationManager::remoteOperations() { return remote; }

TQRemoteFileOperations *TQFileOperationManager::remoteFor(const QString &operation,
                                                          const QString &ipAddress,
                                                          bool displayError)
{
    TQRemoteFileOperations *r = remote;
    if (!r) {
        TQLog::error(QStringLiteral("no member file operations installed. operation=%1 , ipAddress=%2")
                         .arg(operation, ipAddress));
        if (displayError)
            showError(QT_TRANSLATE_NOOP("core", "エラーが発生しました。"));
    }
    return r;
}

std::optional<QString> TQFileOperationManager::renameFile(const QString &path, const QString &toPath,
                                                          const QString &ipAddress, bool displayError)
{
    if (ipAddress.isEmpty())
        return renameLocal(path, toPath, displayError);
    if (auto *r = remoteFor(QStringLiteral("rename"), ipAddress, displayError))
        return r->renameFile(path, toPath, ipAddress, displayError);
    return std::nullopt;
}

std::optional<QString> TQFileOperationManager::renameLocal(const QString &path, const QString &toPath,
                                                           bool displayError)
{
    // Shown even to callers that hide errors: the user must pick another name.
    if (exists(toPath)) {
        showError(QT_TRANSLATE_NOOP("core", "そのファイル、またはフォルダーは既に存在します。\n別の名前を入力してください。"));
        return std::nullopt;
    }
    if (renameNoReplace(native(path), native(toPath)) != 0) {
        TQLog::error(QStringLiteral("ファイルのリネームに失敗。path=%1 , toPath=%2 , error=%3")
                         .arg(path, toPath, errnoText()));
        if (displayError)
            showError(TQText(QT_TRANSLATE_NOOP("core", "\"%1\" の名前を変更できません。")).arg(lastComponent(path)));
        return std::nullopt;
    }
    return path;
}

QStringList TQFileOperationManager::removeFiles(const QStringList &paths, const QString &ipAddress,
                                                bool displayError)
{
    // A bare path carries no folder flag; a member is asked to remove it as a file.
    TQFileSystemItemList items;
    for (const QString &path : paths)
        items << itemForPath(path, ipAddress);
    QStringList removed;
    // Goes through the item overload, so paths and items share the same stopping rule and result
    // order.
    for (const auto &item : removeFiles(items, ipAddress, displayError))
        removed << item->fullPath();
    return removed;
}

TQFileSystemItemList TQFileOperationManager::removeFiles(const TQFileSystemItemList &items,
                                                         const QString &ipAddress, bool displayError)
{
    if (ipAddress.isEmpty())
        return removeLocal(items, displayError);
    if (auto *r = remoteFor(QStringLiteral("remove"), ipAddress, displayError))
        return r->removeFiles(items, ipAddress, displayError);
    return {};
}

TQFileSystemItemList TQFileOperationManager::removeLocal(const TQFileSystemItemList &items,
                                                         bool displayError)
{
    TQFileSystemItemList removed;
    for (const auto &item : items) {
        const QString path = item->fullPath();
        std::error_code ec;
        // remove_all never follows a symbolic link: a link goes, its target stays.
        if (exists(path) && std::filesystem::remove_all(native(path).toStdString(), ec) == std::uintmax_t(-1)) {
            TQLog::error(QStringLiteral("ファイルの削除に失敗。path=%1 , error=%2")
                             .arg(path, QString::fromLocal8Bit(ec.message().c_str())));
            if (displayError)
                showError(TQText(QT_TRANSLATE_NOOP("core", "\"%1\" が削除できません。")).arg(lastComponent(path)));
            break;
        }
        removed << item;
    }
    return removed;
}

std::optional<QString> TQFileOperationManager::makeFile(const QString &path, const QByteArray &contents)
{
    const QString error = writeFileAtomically(path, contents);
    if (error.isEmpty())
        return path;
    TQLog::error(QStringLiteral("ファイルの作成に失敗。path=%1").arg(path));
    TQLog::debug(QStringLiteral("file write error. path=%1 , error=%2").arg(path, error));
    showError(TQText(QT_TRANSLATE_NOOP("core", "\"%1\" ファイルが作成できません。")).arg(lastComponent(path)));
    return std::nullopt;
}

TQFileSystemItemPtr TQFileOperationManager::makeDirectory(const QString &path, bool autoname,
                                                          bool hidden, const QString &ipAddress)
{
    if (ipAddress.isEmpty())
        return makeDirectoryLocal(path, autoname, hidden);
    // This operation has no switch for hiding errors, so a lack of installed remote operations is
    // shown to the user.
    if (auto *r = remoteFor(QStringLiteral("makeDirectory"), ipAddress, true))
        return r->makeDirectory(path, autoname, hidden, ipAddress);
    return nullptr;
}

TQFileSystemItemPtr TQFileOperationManager::makeDirectoryLocal(const QString &requested, bool autoname,
                                                               bool hidden)
{
    const QString path = autoname ? TQFileOperationManager::autoname(requested, false) : requested;
    QString error;
    if (!makeFolders(path, error)) {
        TQLog::error(QStringLiteral("フォルダの作成に失敗。path=%1 , error=%2").arg(path, error));
        showError(TQText(QT_TRANSLATE_NOOP("core", "\"%1\" フォルダが作成できません。")).arg(lastComponent(path)));
        return nullptr;
    }
    if (hidden)
        setHiddenAttribute(path);
    return TQFileSystemItem::create(path);
}

QString TQFileOperationManager::aliasName(const QString &itemName)
{
    return TQText(QT_TRANSLATE_NOOP("core", "%1 のエイリアス")).arg(itemName).shown();
}

std::optional<QString> TQFileOperationManager::makeAlias(const QString &path,
                                                         const QString &targetDirectoryPath,
                                                         const QString &ipAddress, bool displayError)
{
    const QString aliasPath =
        TQFileOperationManager::joinPath(targetDirectoryPath, aliasName(lastComponent(path)));
    if (ipAddress.isEmpty())
        return makeAliasLocal(path, aliasPath, displayError);
    if (auto *r = remoteFor(QStringLiteral("makeAlias"), ipAddress, displayError))
        return r->makeAlias(path, targetDirectoryPath, ipAddress, displayError);
    return std::nullopt;
}

std::optional<QString> TQFileOperationManager::makeAliasLocal(const QString &path,
                                                              const QString &requested,
                                                              bool displayError)
{
    const QString aliasPath = autoname(requested, false);
    if (::symlink(native(path).constData(), native(aliasPath).constData()) != 0) {
        if (displayError) {
            TQLog::error(QStringLiteral("エイリアスの作成に失敗。path=%1 , srcPath=%2 , error=%3")
                             .arg(aliasPath, path, errnoText()));
            showError(TQText(QT_TRANSLATE_NOOP("core", "\"%1\" のエイリアスが作成できません。")).arg(lastComponent(path)));
        }
        return std::nullopt;
    }
    return aliasPath;
}

QString TQFileOperationManager::autoname(const QString &path, bool checkExtension)
{
    if (!exists(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    QString name = info.fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool split = checkExtension && dot > 0;
    const QString extension = split ? name.mid(dot + 1) : QString();
    if (split)
        name.truncate(dot);
    QString candidate;
    for (int n = 2; n <= 9999; ++n) {
        candidate = TQFileOperationManager::joinPath(folder, name + u' ' + QString::number(n));
        if (split)
            candidate += u'.' + extension;
        if (!exists(candidate))
            break;
    }
    return candidate;
}

QList<TQFileSystemItemPtr> TQFileOperationManager::listFiles(const QString &path, const QString &ipAddress)
{
    if (ipAddress.isEmpty())
        return listLocal(path);
    if (auto *r = remoteFor(QStringLiteral("listFiles"), ipAddress, true))
        return r->listFiles(path, ipAddress);
    return {};
}

QList<TQFileSystemItemPtr> TQFileOperationManager::listLocal(const QString &path)
{
    // Drops the result code and message, so callers of this form see just the items.
    return listLocalFolder(path, nullptr).items;
}

TQFolderListResult TQFileOperationManager::listLocalFolder(const QString &path, const std::atomic<bool> *cancel)
{
    if (path.isEmpty())
        return {};
    DIR *dir = ::opendir(native(path).constData());
    if (!dir) {
        const int error = errno;
        TQLog::error(QStringLiteral("ファイル一覧の取得に失敗。path=%1 , error=%2").arg(path, errnoText()));
        return TQFolderListResult::failure(error == ENOENT ? 3 : 4,
                                           error == ENOENT ? QT_TRANSLATE_NOOP("core", "そのファイル、またはフォルダーは既に存在しません。")
                                                           : QT_TRANSLATE_NOOP("core", "ファイルにアクセスする権限がありません。"));
    }
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(dir);
    TQFolderListResult result;
    for (const QString &name : names) {
        if (cancel && cancel->load())
            return TQFolderListResult::failure(8, QT_TRANSLATE_NOOP("core", "キャンセルされました。"));
        const QString child = TQFileOperationManager::joinPath(path, name);
        if (exists(child))
            result.items << TQFileSystemItem::create(child);
    }
    return result;
}

TQFolderListResult TQFileOperationManager::listFolder(const QString &path, const QString &ipAddress,
                                                      const std::atomic<bool> *cancel)
{
    if (ipAddress.isEmpty())
        return listLocalFolder(path, cancel);
    if (auto *r = remoteFor(QStringLiteral("listFiles"), ipAddress, false))
        return r->listFolder(path, ipAddress, cancel);
    return TQFolderListResult::failure(1, QT_TRANSLATE_NOOP("core", "エラーが発生しました。"));
}
