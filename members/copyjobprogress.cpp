#include "members/copyjob.h"
#include "core/text.h"

#include "core/translation.h"

#include <cmath>

// Sizes are 1024-based everywhere in this software, and labelled so.
QString TQCopyJob::formatNumber(qint64 bytes)
{
    double x = double(bytes) / 1024.0;
    const char *unit = "KiB";
    if (x > 999) {
        x /= 1024.0;
        unit = "MiB";
        if (x > 999) {
            x /= 1024.0;
            unit = "GiB";
        }
    }
    return QString::asprintf("%.1f %s", x, unit);
}

TQCopyJob::Texts TQCopyJob::progressTexts(const TQCopyProgress &progress, double elapsedSeconds,
                                          const QString &toDir, bool isMove)
{
    Texts texts;
    if (progress.totalSize <= 0 || progress.totalCount <= 0 || progress.completeCount >= progress.totalCount) {
        texts.message = QT_TRANSLATE_NOOP("core", "コピーの準備中．．．");
        texts.detailMessage = QT_TRANSLATE_NOOP("core", "残り時間を計算中．．．");
        return texts;
    }
    texts.determinate = true;
    const double p = double(progress.completeSize) / double(progress.totalSize) * 100.0;
    texts.percent = p;
    TQText time;
    if (p == 0) {
        time = QT_TRANSLATE_NOOP("core", "計算中");
    } else {
        // Rounded up: with data left there is always time left.
        qint64 s = qint64(std::ceil((100.0 - p) * elapsedSeconds / p));
        if (progress.completeSize < progress.totalSize)
            s = qMax<qint64>(s, 1);
        time = s < 60 ? TQText(QT_TRANSLATE_NOOP("core", "約 %1 秒")).arg(s)
                      : TQText(QT_TRANSLATE_NOOP("core", "約 %1 分 %2 秒")).arg(s / 60).arg(s % 60);
    }
    QString folder = QString(toDir).replace(u'\\', u'/');
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    folder = folder.mid(folder.lastIndexOf(u'/') + 1);
    texts.message = (isMove ? TQText(QT_TRANSLATE_NOOP("core", "%1 項目を\"%2\"に移動中"))
                            : TQText(QT_TRANSLATE_NOOP("core", "%1 項目を\"%2\"にコピー中")))
                        .arg(progress.totalCount - progress.completeCount)
                        .arg(folder);
    texts.detailMessage = TQText::data(QStringLiteral("%1/%2 - %3"))
                              .arg(formatNumber(progress.completeSize))
                              .arg(formatNumber(progress.totalSize))
                              .arg(time);
    return texts;
}
