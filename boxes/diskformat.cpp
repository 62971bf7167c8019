#include "boxes/diskformat.h"
#include "core/text.h"

#include "boxes/boxmanager.h"
#include "boxes/boxordermanager.h"
#include "boxes/fileoperationmanager.h"
#include "core/alert.h"
#include "core/deviceinfo.h"
#include "core/exception.h"
#include "core/frontendcall.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/serverproxy.h"

#include <QDir>

namespace {
const QString formatTitle = QT_TRANSLATE_NOOP("core", "フォーマット");
const QString errorTitle = QT_TRANSLATE_NOOP("core", "エラー");
const QString yes = QT_TRANSLATE_NOOP("core", "はい");
const QString no = QT_TRANSLATE_NOOP("core", "いいえ");
constexpr double GiB = 1073741824.0;

[[noreturn]] void refuse(const TQText &reason)
{
    throw TQException(QString::fromLatin1(TQDiskFormat::ExceptionName), reason);
}

// The alternate button is "はい"; "いいえ", Escape and closing keep the disk.
bool answeredYes(const TQText &message)
{
    TQAlertRequest ask;
    ask.style = TQAlertRequest::Critical;
    ask.title = formatTitle;
    ask.message = message;
    ask.defaultButton = no;
    ask.defaultRole = TQAlertRequest::Reject;
    ask.alternateButton = yes;
    ask.alternateRole = TQAlertRequest::Destructive;
    return TQAlert::ask(ask) == TQAlertAnswer::Alternate;
}

// Returns true for a folder that is already there without touching its hidden attribute. The empty
// address passed below selects this computer's disk.
bool ensureHiddenFolder(const QString &path)
{
    if (TQFileOperationManager::isDirectory(path))
        return true;
    // Automatic naming is off because the rest of the program expects the exact name. If a file
    // holds that name, the call fails instead of making something like "_RECVBOX 2".
    return TQFileOperationManager::makeDirectory(path, false, true, QString()) != nullptr;
}

QString joined(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}
} // namespace

QString TQFreeSpaceFigures::totalText() const
{
    return QString::asprintf("%.1f GiB", totalGB);
}

QString TQFreeSpaceFigures::freeText() const
{
    return QString::asprintf("%.1f GiB", freeGB);
}

QString TQFreeSpaceFigures::usedText() const
{
    return QString::asprintf("%.1f GiB", usedGB);
}

QString TQFreeSpaceFigures::percentText() const
{
    return TQText(QT_TRANSLATE_NOOP("core", "空き %1 %")).arg(QString::asprintf("%.1f", freePercent)).source();
}

TQFreeSpaceFigures TQFreeSpaceFigures::fromBytes(quint64 totalBytes, quint64 freeBytes)
{
    // For 4294967296 bytes in total and 1073741824 free, this gives 4.0 GB total, 1.0 free, 3.0
    // used, 25 per cent free and a level of 75.
    TQFreeSpaceFigures f;
    f.totalGB = double(totalBytes) / GiB;
    f.freeGB = double(freeBytes) / GiB;
    f.usedGB = f.totalGB - f.freeGB;
    // An unreadable volume answers 0 for its total: the share is then not
    // defined, and the window shows an empty gauge rather than a NaN.
    f.readable = totalBytes > 0;
    f.freePercent = f.readable ? double(freeBytes) / double(totalBytes) * 100.0 : 0.0;
    f.level = f.readable ? 100.0 - f.freePercent : 0.0;
    return f;
}

TQFreeSpaceFigures TQFreeSpaceFigures::ofVolume(const QString &volumePath)
{
    const QString path = volumePath.isEmpty() ? QStringLiteral("/") : volumePath;
    TQFreeSpaceFigures f = fromBytes(TQFileOperationManager::diskTotalSpace(path),
                                     TQFileOperationManager::diskFreeSpace(path));
    // Stores the path actually measured, so an empty request is shown as "/".
    f.volumePath = path;
    return f;
}

bool TQDiskFormat::canFormatDisk()
{
    return TQGlobalData::sharedManager()->softType() == TQSoftType::Server;
}

bool TQDiskFormat::canConfirmFreeSpace()
{
    return TQGlobalData::sharedManager()->softType() == TQSoftType::Server;
}

void TQDiskFormat::checkCanFormat()
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    if (g->softType() != TQSoftType::Server)
        refuse(QT_TRANSLATE_NOOP("core", "サーバーソフト時しかフォーマットはできません。"));
    const auto device = g->deviceInfo();
    if (!device)
        refuse(QT_TRANSLATE_NOOP("core", "ディスク情報が取得できません。"));
    const QList<QVariantMap> devices = TQServerProxy::sharedManager()->listDevices();
    if (devices.isEmpty())
        refuse(QT_TRANSLATE_NOOP("core", "ヴェルモラの接続が確認できません。"));
    if (devices.size() > 1)
        refuse(QT_TRANSLATE_NOOP("core", "複数のヴェルモラが接続されています。"));
    if (devices.first().value(QStringLiteral("release_id")).toLongLong() != device->releaseId)
        refuse(QT_TRANSLATE_NOOP("core", "異なるヴェルモラが接続されています。"));
    const QString bsdName = device->bsdName();
    if (bsdName.size() < 5 || bsdName.compare(QLatin1String("DISK0"), Qt::CaseInsensitive) == 0)
        refuse(TQText(QT_TRANSLATE_NOOP("core", "ディスク名が不正です。(BSD Name:%1)")).arg(bsdName));
}

TQWindowAnswer TQDiskFormat::executeDiskFormat()
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->setFormatting(true);
    TQWindowAnswer result = TQWindowAnswer::Failed;
    try {
        checkCanFormat();
        // velmorad zeroes the first partition and makes the FAT file system
        // "NO NAME" on it in one operation, answering the exit status.
        const QString bsdName = g->deviceInfo()->bsdName();
        TQLog::info(QStringLiteral("disk format: %1").arg(bsdName));
        const int status = TQServerProxy::sharedManager()->formatDevice(bsdName);
        if (status != 0) {
            TQAlert::error(formatTitle, QT_TRANSLATE_NOOP("core", "フォーマットに失敗しました。"), QStringLiteral("OK"), {}, {},
                           QStringLiteral("error code:%1").arg(status));
        } else {
            TQAlert::information(formatTitle, QT_TRANSLATE_NOOP("core", "フォーマットが完了しました。"), QStringLiteral("OK"));
            result = TQWindowAnswer::Ok;
        }
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("exception at disk format: %1").arg(e.description()));
        TQAlert::error(errorTitle, QT_TRANSLATE_NOOP("core", "フォーマットに失敗しました。"), QStringLiteral("OK"), {}, {},
                       e.reasonText());
        result = TQWindowAnswer::Failed;
    }
    g->setFormatting(false);
    return result;
}

std::optional<TQWindowAnswer> TQDiskFormat::formatDisk()
{
    if (!answeredYes(QT_TRANSLATE_NOOP("core", "フォーマットを実行すると、ヴェルモラの中に保存されたすべてのデータが削除されます。\n"
                                    "フォーマットには時間がかかります。その間、フォーマットをキャンセルすることはできません。\n\n"
                                    "フォーマットを実行しますか？")))
        return std::nullopt;
    if (!answeredYes(QT_TRANSLATE_NOOP("core", "本当にフォーマットを実行しますか？")))
        return std::nullopt;
    const TQWindowAnswer result = onFrontEnd([](TQFrontEnd *f) { return f->formattingWindow(&TQDiskFormat::executeDiskFormat); });
    if (result == TQWindowAnswer::Ok && TQGlobalData::sharedManager()->softType() == TQSoftType::Server)
        rebuildAfterFormat();
    return result;
}

void TQDiskFormat::rebuildAfterFormat()
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    const auto device = g->deviceInfo();
    if (!device)
        return;
    const QString mountPath = device->mountPath();
    const QString recvBox = joined(mountPath, QStringLiteral("_RECVBOX"));
    g->setRecvBoxPath(recvBox);
    if (!ensureHiddenFolder(recvBox))
        TQAlert::error(errorTitle, QT_TRANSLATE_NOOP("core", "受信ボックスの作成に失敗しました。"), QStringLiteral("OK"));
    const QString systemFolder = joined(mountPath, QStringLiteral("Velmora System"));
    if (!ensureHiddenFolder(systemFolder))
        TQAlert::error(errorTitle, QT_TRANSLATE_NOOP("core", "システムフォルダの作成に失敗しました。"), QStringLiteral("OK"));
    openBoxCatalogue(systemFolder);
    onFrontEnd([](TQFrontEnd *f) { f->reloadBox(); });
}

void TQDiskFormat::openBoxCatalogue(const QString &systemFolder)
{
    TQBoxOrderManager::sharedManager()->initialize(joined(systemFolder, QStringLiteral("BoxOrder.velmora")));
    TQBoxManager *boxes = TQBoxManager::sharedManager();
    boxes->initialize(joined(systemFolder, QStringLiteral("Box.xml")));
    if (boxes->list().isEmpty())
        boxes->createBox(QT_TRANSLATE_NOOP("core", "ボックス１"), true);
}

void TQDiskFormat::confirmFreeSpace()
{
    const auto device = TQGlobalData::sharedManager()->deviceInfo();
    if (!device)
        return;
    const TQFreeSpaceFigures figures = TQFreeSpaceFigures::ofVolume(device->mountPath());
    // Passing the five texts to one arg call replaces them in a single pass, so a percent sign
    // inside the path or the share is not taken for a placeholder.
    TQLog::info(QStringLiteral("window FreeSpaceConfirmWindow: %1 total %2, free %3, used %4, %5")
                    .arg(figures.volumePath, figures.totalText(), figures.freeText(), figures.usedText(),
                         figures.percentText()));
    onFrontEnd([&](TQFrontEnd *f) { return f->freeSpaceConfirmWindow(figures); });
}
