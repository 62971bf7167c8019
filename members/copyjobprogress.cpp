#include "members/copyjob.h"

#include "core/translation.h"

QString TQCopyJob::formatNumber(qint64 bytes)
{
    double x = double(bytes) / 1024.0;
    const char *unit = "KB";
    if (x > 999) {
        x /= 1024.0;
        unit = "MB";
        if (x > 999) {
            x /= 1024.0;
            unit = "GB";
        }
    }
    return QString::asprintf("%.1f %s", x, unit);
}

TQCopyJob::Texts TQCopyJob::progressTexts(const TQCopyProgress &progress, double elapsedSeconds,
                                          const QString &toDir, bool isMove)
{
    const auto tr = [](const char *text) { return TQTranslation::core(QString::fromUtf8(text)); };
    Texts texts;
    if (progress.totalSize <= 0 || progress.totalCount <= 0 || progress.completeCount >= progress.totalCount) {
        texts.message = tr("コピーの準備中．．．");
        texts.detailMessage = tr("残り時間を計算中．．．");
        return texts;
    }
    texts.determinate = true;
    const double p = double(progress.completeSize) / double(progress.totalSize) * 100.0;
    texts.percent = p;
    QString time;
    if (p == 0) {
        time = tr("計算中");
    } else {
        const qint64 s = qint64((100.0 - p) * elapsedSeconds / p);
        time = s < 60 ? tr("約 %1 秒").arg(s)
                      : tr("約 %1 分 %2 秒").arg(s / 60).arg(s % 60);
    }
    QString folder = QString(toDir).replace(u'\\', u'/');
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    folder = folder.mid(folder.lastIndexOf(u'/') + 1);
    texts.message = (isMove ? tr("%1 項目を\"%2\"に移動中") : tr("%1 項目を\"%2\"にコピー中")).arg(progress.totalCount - progress.completeCount).arg(folder);
    texts.detailMessage = QStringLiteral("%1/%2 - %3")
                              .arg(formatNumber(progress.completeSize), formatNumber(progress.totalSize), time);
    return texts;
}
