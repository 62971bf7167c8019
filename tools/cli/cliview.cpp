#include "tools/cli/cliview.h"

#include "tools/cli/cli.h"

#include <QCoreApplication>

#include <csignal>
#include <iostream>
#include <string>

namespace {

std::atomic<bool> cancelRequested{false};

QString rateText(double bytesPerSecond)
{
    return TQCopyJob::formatNumber(qint64(bytesPerSecond)) + QStringLiteral("/s");
}

} // namespace

TQCliCopyView::TQCliCopyView(const QString &toDir, TQCliClashPolicy policy, bool interactive, Output output)
    : m_toDir(toDir), m_policy(policy), m_interactive(interactive), m_output(output)
{
    m_started.start();
}

void TQCliCopyView::requestCancel() { cancelRequested = true; }

QString TQCliCopyView::progressLine(const TQCopyProgress &progress, double elapsed, const QString &toDir, int width)
{
    const TQCopyJob::Texts texts = TQCopyJob::progressTexts(progress, elapsed, toDir);
    if (!texts.determinate)
        return texts.message.shown();
    const int filled = qBound(0, int(texts.percent / 100.0 * width + 0.5), width);
    const QString bar = QString(filled, u'#') + QString(width - filled, u'.');
    const double rate = elapsed > 0 ? double(progress.completeSize) / elapsed : 0;
    return QStringLiteral("[%1] %2% %3 %4  %5")
        .arg(bar)
        .arg(int(texts.percent), 3)
        .arg(texts.detailMessage.shown().section(QStringLiteral(" - "), 0, 0), rateText(rate),
             texts.detailMessage.shown().section(QStringLiteral(" - "), 1));
}

void TQCliCopyView::progress(const TQCopyProgress &progress)
{
    m_last = progress;
    if (cancelRequested && m_job)
        m_job->cancel();
    draw(progress, false);
}

void TQCliCopyView::draw(const TQCopyProgress &progress, bool force)
{
    if (m_output == ItemsOnly || m_output == Quiet)
        return;
    const qint64 now = m_started.elapsed();
    // A terminal is redrawn ten times a second, a log once a second.
    if (!force && now - m_lastDraw < (m_output == Bar ? 100 : 1000))
        return;
    m_lastDraw = now;
    const QString line = progressLine(progress, double(now) / 1000.0, m_toDir, 30);
    if (m_output == Bar) {
        std::fputs(("\r\033[K" + line).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        m_lineShown = true;
    } else {
        TQCli::err(line);
    }
}

void TQCliCopyView::clearLine()
{
    if (m_lineShown) {
        std::fputs("\r\033[K", stderr);
        m_lineShown = false;
    }
}

void TQCliCopyView::itemDone(const TQFileSystemItemPtr &item, const QString &target)
{
    if (m_output == Lines || m_output == ItemsOnly)
        TQCli::out(QStringLiteral("%1 -> %2").arg(item->fullPath(), target));
}

TQCopyClashAnswer TQCliCopyView::askClash(TQCopyClash kind, const TQFileSystemItemPtr &item)
{
    const bool file = kind == TQCopyClash::File;
    const std::optional<TQCopyClashAnswer::Code> settled = file ? m_policy.file : m_policy.folder;
    if (settled)
        return {*settled, false};
    const QString name = item->relativePath();
    if (!m_interactive) {
        clearLine();
        TQCli::err((file ? QCoreApplication::translate("velmora-cli", "velmora-cli: “%1” はコピー先にすでにあります。--replace か --keep-both で決めてください")
                         : QCoreApplication::translate("velmora-cli", "velmora-cli: “%1” はコピー先にすでにあります。--merge か --keep-both で決めてください"))
                       .arg(name));
        return {TQCopyClashAnswer::Cancel, false};
    }
    clearLine();
    // The clash window's own question, from the same catalogue.
    const QString question = file
        ? QCoreApplication::translate("TQOverwriteConfirmWindow",
                                      "”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目で置き換えますか？")
        : QCoreApplication::translate("TQOverwriteConfirmWindow",
                                      "”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目を結合しますか？");
    // Upper case: the same for every later clash of this kind. The letters
    // are the same in every language.
    const QString choices =
        file ? QCoreApplication::translate("velmora-cli", "[r] 置き換える、[k] 両方残す、[s] スキップ、[c] キャンセル；R/K/S でこのあとすべて同じ")
             : QCoreApplication::translate("velmora-cli", "[m] 結合する、[k] 両方残す、[s] スキップ、[c] キャンセル；M/K/S でこのあとすべて同じ");
    const QString yes = file ? QStringLiteral("r") : QStringLiteral("m");
    for (;;) {
        TQCli::err(QStringLiteral("%1: %2").arg(name, question.arg(name)));
        std::fputs((choices + QStringLiteral(": ")).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::string line;
        if (!std::getline(std::cin, line))
            return {TQCopyClashAnswer::Cancel, false};
        const QString answer = QString::fromLocal8Bit(line.c_str()).trimmed();
        if (answer.isEmpty())
            continue;
        const bool all = answer.size() == 1 && answer.at(0).isUpper();
        const QString word = answer.toLower();
        if (word == yes || word == QLatin1String("y") || word == QLatin1String("yes"))
            return {TQCopyClashAnswer::Yes, all};
        if (word == u"k" || word == u"n" || word == QLatin1String("keep"))
            return {TQCopyClashAnswer::No, all};
        if (word == u"s" || word == QLatin1String("skip"))
            return {TQCopyClashAnswer::Skip, all};
        if (word == u"c" || word == QLatin1String("cancel"))
            return {TQCopyClashAnswer::Cancel, false};
    }
}

void TQCliCopyView::showError(const TQText &message)
{
    clearLine();
    TQCli::err(QStringLiteral("velmora-cli: %1").arg(message.shown().replace(u'\n', u' ')));
}

void TQCliCopyView::finished(int exitCode)
{
    clearLine();
    if (exitCode == TQCopyJob::Done && m_output != Quiet) {
        const double seconds = double(m_started.elapsed()) / 1000.0;
        TQCli::err(QCoreApplication::translate("velmora-cli", "%1 項目、%2 を %3 秒で（%4）")
                       .arg(m_last.totalCount)
                       .arg(TQCopyJob::formatNumber(m_last.completeSize))
                       .arg(seconds, 0, 'f', 1)
                       .arg(rateText(seconds > 0 ? double(m_last.completeSize) / seconds : 0)));
    }
    if (exitCode == TQCopyJob::Cancelled)
        TQCli::err(QCoreApplication::translate("velmora-cli", "velmora-cli: キャンセルしました"));
}
