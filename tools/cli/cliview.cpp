/*
 * Shows a copy job's progress on a terminal or in a log and answers its name clashes. The job
 * calls the observer methods: progress() keeps the latest figures and passes them to draw(), which
 * limits the rate and prints what progressLine() builds, while askClash() consults the policy
 * before it asks the user. Cancelling goes through file-wide state, a flag and a pipe, because a
 * signal handler can reach nothing else. The flag is looked at on each progress call and around
 * each wait for input. Messages that may follow a progress bar call clearLine() first.
 */
#include "tools/cli/cliview.h"

#include "tools/cli/cli.h"
#include "core/printable.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Nothing resets this, so a cancel holds for the rest of the process: a job started afterwards is
// cancelled at its first progress call.
std::atomic<bool> cancelRequested{false};
// Starts true so that the first bar drawn asks the terminal for its width.
std::atomic<bool> resized{true};
// Written by the SIGINT handler: wakes a clash question waiting for input.
int cancelPipe[2] = {-1, -1};

// Only sets the flag; the ioctl is left to draw(), outside the signal handler.
void onResize(int) { resized = true; }

// The columns of the terminal on standard error; 80 when it tells none.
int terminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// The columns a text takes on a terminal: East Asian wide characters two.
int columnsOf(const QString &text)
{
    // Works on UTF-16 units. A character outside the basic plane is a surrogate pair: its high
    // half counts two and its low half is skipped. "aあ" gives 1 + 2 = 3.
    int columns = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isLowSurrogate())
            continue;
        const bool wide = (u >= 0x1100 && u <= 0x115f) || (u >= 0x2e80 && u <= 0xa4cf) || (u >= 0xac00 && u <= 0xd7a3)
                          || (u >= 0xf900 && u <= 0xfaff) || (u >= 0xfe30 && u <= 0xfe4f)
                          || (u >= 0xff00 && u <= 0xff60) || (u >= 0xffe0 && u <= 0xffe6) || c.isHighSurrogate();
        columns += wide ? 2 : 1;
    }
    return columns;
}

// The longest start of a text that fits in `columns`.
QString fitColumns(const QString &text, int columns)
{
    // Stops at the first character that would go over, and never splits a wide character or a
    // surrogate pair. "aあb" in 3 columns gives "aあ", in 2 columns just "a", since あ would make 3.
    // Zero or negative columns give an empty text.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString next = text.mid(i, n);
        if (columnsOf(out) + columnsOf(next) > columns)
            break;
        out += next;
        i += n - 1;
    }
    return out;
}

QString countText(qint64 n)
{
    // One item has a string of its own without a number to fill in, so a translation can give it a
    // singular form.
    return n == 1 ? QCoreApplication::translate("velmora-cli", "1 項目")
                  : QCoreApplication::translate("velmora-cli", "%1 項目").arg(n);
}

QString rateText(double bytesPerSecond)
{
    return TQCopyJob::formatNumber(qint64(bytesPerSecond)) + QStringLiteral("/s");
}

} // namespace

TQCliCopyView::TQCliCopyView(const QString &toDir, TQCliClashPolicy policy, bool interactive, Output output)
    : m_toDir(toDir), m_policy(policy), m_interactive(interactive), m_output(output)
{
    // Rates and the final duration count from here, so they include the time a clash question
    // waits for its answer.
    m_started.start();
}

void TQCliCopyView::requestCancel()
{
    // The flag is set before the byte is written, so a reader woken by the pipe already finds it
    // true.
    cancelRequested = true;
    if (cancelPipe[1] >= 0) {
        const char byte = 1;
        // The result can be ignored: the pipe is non-blocking, and if it is full, an earlier byte
        // is still there to wake the reader. The bytes are never read out.
        [[maybe_unused]] const ssize_t n = ::write(cancelPipe[1], &byte, 1); // async-signal-safe
    }
}

void TQCliCopyView::installSignalHandlers()
{
    // A second call keeps the existing pipe. If none can be made, both ends stay -1 and
    // readAnswer() waits on standard input alone.
    if (cancelPipe[0] < 0 && ::pipe2(cancelPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        cancelPipe[0] = cancelPipe[1] = -1;
    struct sigaction action{};
    action.sa_handler = onResize;
    // Restarts interrupted reads and writes after a resize. poll() is not restarted even so, which
    // is why readAnswer() handles EINTR itself.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
}

QString TQCliCopyView::progressLine(const TQCopyProgress &progress, double elapsed, const QString &toDir, int columns)
{
    // Without a determinate total there is no percentage to draw, so only the message is shown,
    // cut to the width.
    const TQCopyJob::Texts texts = TQCopyJob::progressTexts(progress, elapsed, toDir);
    if (!texts.determinate)
        return fitColumns(texts.message.shown(), columns);
    const double rate = elapsed > 0 ? double(progress.completeSize) / elapsed : 0;
    const QString detail = texts.detailMessage.shown();
    // The detail text is cut at its first " - ": the part before it goes ahead of the rate, the
    // remainder after it. Without that separator the last field is empty. The three texts go
    // through one arg() call, so a percent sign inside one of them isn't taken for a placeholder.
    const QString rest = QStringLiteral(" %1% %2 %3  %4")
                             .arg(int(texts.percent), 3)
                             .arg(detail.section(QStringLiteral(" - "), 0, 0), rateText(rate),
                                  detail.section(QStringLiteral(" - "), 1));
    // The bar takes what the figures leave, up to 30 columns; below 10 it
    // is left out, and a terminal narrower than the figures cuts them.
    const int width = qMin(30, columns - columnsOf(rest) - 2);
    // The 2 subtracted above is for the brackets. With figures 40 columns wide, 79 columns leave
    // 37, capped to a bar of 30, while 51 leave 9 and so no bar. mid(1) then drops the space that
    // would have separated the two.
    if (width < 10)
        return fitColumns(rest.mid(1), columns);
    // Rounded to the nearest cell: 50 percent of 30 gives 15. The bounds keep both fill counts
    // from going negative if the percentage leaves 0 to 100.
    const int filled = qBound(0, int(texts.percent / 100.0 * width + 0.5), width);
    return u'[' + QString(filled, u'#') + QString(width - filled, u'.') + u']' + rest;
}

void TQCliCopyView::progress(const TQCopyProgress &progress)
{
    // Kept even when nothing is drawn, because finished() takes its totals from here.
    m_last = progress;
    if (cancelRequested && m_job)
        m_job->cancel();
    draw(progress, false);
}

void TQCliCopyView::draw(const TQCopyProgress &progress, bool force)
{
    if (m_output == ItemsOnly || m_output == Quiet)
        return;
    // m_lastDraw starts far below zero, so the first call is drawn at once.
    const qint64 now = m_started.elapsed();
    // A terminal is redrawn ten times a second, a log once a second.
    if (!force && now - m_lastDraw < (m_output == Bar ? 100 : 1000))
        return;
    m_lastDraw = now;
    // exchange() reads and clears the flag in one step, so a resize that comes while the width is
    // being read sets it again for the next draw.
    if (m_output == Bar && resized.exchange(false))
        m_columns = terminalColumns();
    // The last column stays free: a line that fills it wraps on some terminals.
    const QString line = progressLine(progress, double(now) / 1000.0, m_toDir, m_output == Bar ? m_columns - 1 : 80);
    if (m_output == Bar) {
        // Returns to the first column and erases the old line, so a shorter line leaves no remains
        // of a longer one. No newline follows, and m_lineShown records that the cursor is still on
        // that line.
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
    // Bar is left out here, so an item line never lands on top of a bar and clearLine() isn't
    // needed.
    if (m_output != Lines && m_output != ItemsOnly)
        return;
    QString shownTarget = target;
    // Matches the staged path itself or something below it; the added "/" keeps "/d/tmp1" from
    // matching "/d/tmp10". With "/d/tmp1" staged for "/d/box", "/d/tmp1/x" is shown as "/d/box/x".
    if (!m_stagedAs.isEmpty() && (target == m_stagedAs || target.startsWith(m_stagedAs + u'/')))
        shownTarget = m_finalPath + target.mid(m_stagedAs.size());
    QString shownSource = item->fullPath();
    if (!m_sourceStagedAs.isEmpty() && shownSource == m_sourceStagedAs)
        shownSource = m_sourceOriginal;
    const QString line = QStringLiteral("%1 -> %2").arg(TQCli::shown(shownSource), TQCli::shown(shownTarget));
    if (m_itemsOnStderr)
        TQCli::err(line);
    else
        TQCli::out(line);
}

// One line of standard input; false at its end or once Ctrl-C came (the
// handler writes to the pipe, which wakes the wait on any thread).
bool TQCliCopyView::readAnswer(std::string &line)
{
    line.clear();
    for (;;) {
        // Checked before each wait, which catches a cancel that came before the question. Without
        // a pipe it is also what ends the loop after a signal interrupts poll().
        if (cancelRequested)
            return false;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {cancelPipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, cancelPipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || cancelRequested || (fds[1].revents & POLLIN))
            return false;
        char c = 0;
        // Read byte by byte, so input after the newline stays unread for the next question.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // At the end of input an unfinished last line still counts as an answer; with nothing
        // read, the caller cancels.
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

TQCopyClashAnswer TQCliCopyView::askClash(TQCopyClash kind, const TQFileSystemItemPtr &item)
{
    const bool file = kind == TQCopyClash::File;
    const std::optional<TQCopyClashAnswer::Code> settled = file ? m_policy.file : m_policy.folder;
    // The "all" flag stays false: the policy is consulted again at each clash, so the job has
    // nothing to remember.
    if (settled)
        return {*settled, false};
    // The member chose the name: printed escaped, whatever it holds.
    const QString name = tqPrintableLine(item->relativePath());
    if (!m_interactive) {
        clearLine();
        TQCli::err((file ? QCoreApplication::translate("velmora-cli", "velmora-cli: “%1” はコピー先にすでにあります。--replace か --keep-both で決めてください")
                         : QCoreApplication::translate("velmora-cli", "velmora-cli: “%1” はコピー先にすでにあります。--merge か --keep-both で決めてください"))
                       .arg(name));
        return {TQCopyClashAnswer::Cancel, false};
    }
    clearLine();
    // The clash window's own question, from the same catalogue: a copy
    // is asked about as a copy, a move as a move.
    const QString question =
        m_move ? (file ? QCoreApplication::translate(
                             "TQOverwriteConfirmWindow",
                             "”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目で置き換えますか？")
                       : QCoreApplication::translate(
                             "TQOverwriteConfirmWindow",
                             "”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目を結合しますか？"))
               : (file ? QCoreApplication::translate(
                             "TQOverwriteConfirmWindow",
                             "”%1”という名前の項目がすでにこの場所にあります。現在コピー中の項目で置き換えますか？")
                       : QCoreApplication::translate(
                             "TQOverwriteConfirmWindow",
                             "”%1”という名前の項目がすでにこの場所にあります。現在コピー中の項目を結合しますか？"));
    // Upper case: the same for every later clash of this kind. The letters
    // are the same in every language.
    const QString choices =
        file ? QCoreApplication::translate("velmora-cli", "[r] 置き換える、[k] 両方残す、[s] スキップ、[c] キャンセル；R/K/S でこのあとすべて同じ")
             : QCoreApplication::translate("velmora-cli", "[m] 結合する、[k] 両方残す、[s] スキップ、[c] キャンセル；M/K/S でこのあとすべて同じ");
    const QString yes = file ? QStringLiteral("r") : QStringLiteral("m");
    // An empty or unknown answer asks again. The loop ends on a recognised word, or when
    // readAnswer() fails, which cancels the job.
    for (;;) {
        TQCli::err(QStringLiteral("%1: %2").arg(name, question.arg(name)));
        std::fputs((choices + QStringLiteral(": ")).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::string line;
        if (!readAnswer(line)) {
            std::fputs("\n", stderr);
            return {TQCopyClashAnswer::Cancel, false};
        }
        const QString answer = QString::fromLocal8Bit(line.c_str()).trimmed();
        if (answer.isEmpty())
            continue;
        // Only a single capital letter applies to later clashes: "K" keeps both from now on,
        // "KEEP" just this once. Cancel ignores it, since it ends the job anyway.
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
    TQCli::err(QStringLiteral("velmora-cli: %1").arg(tqPrintableLine(message.shown().replace(u'\n', u' '))));
}

void TQCliCopyView::finished(int exitCode)
{
    clearLine();
    // The summary uses the last figures passed to progress(). Quiet suppresses it but not the
    // cancel message below, and other exit codes print nothing here.
    if (exitCode == TQCopyJob::Done && m_output != Quiet) {
        const double seconds = double(m_started.elapsed()) / 1000.0;
        TQCli::err(QCoreApplication::translate("velmora-cli", "%1、%2 を %3 秒で（%4）")
                       .arg(countText(m_last.totalCount), TQCopyJob::formatNumber(m_last.completeSize))
                       .arg(seconds, 0, 'f', 1)
                       .arg(rateText(seconds > 0 ? double(m_last.completeSize) / seconds : 0)));
    }
    if (exitCode == TQCopyJob::Cancelled)
        TQCli::err(QCoreApplication::translate("velmora-cli", "velmora-cli: キャンセルしました"));
}
