#pragma once

#include "members/copyjob.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

// How name clashes are settled without asking.
struct TQCliClashPolicy
{
    // None: ask. TQCopyClashAnswer::Yes replace (merge a folder), No keep
    // both, Skip skip.
    std::optional<TQCopyClashAnswer::Code> file;
    std::optional<TQCopyClashAnswer::Code> folder;
};

// A copy job on a terminal: a progress bar with bytes, rate and the time
// estimate redrawn in place on a terminal; plain lines (one per item done
// and a progress line now and then) when the output is not one. Clash
// questions are asked on the terminal or settled by the policy; with
// neither, a clash stops the job.
class TQCliCopyView : public TQCopyJobObserver
{
public:
    enum Output {
        Bar,       // a progress bar redrawn in place (a terminal)
        Lines,     // an item line each, a progress line once a second (a pipe)
        ItemsOnly, // an item line each (--no-progress)
        Quiet,     // errors only (-q)
    };

    TQCliCopyView(const QString &toDir, TQCliClashPolicy policy, bool interactive, Output output);

    void setJob(TQCopyJob *job) { m_job = job; }
    // The item line of a copy staged at one path names its final one.
    void setRenamed(const QString &stagedAs, const QString &finalPath)
    {
        m_stagedAs = stagedAs;
        m_finalPath = finalPath;
    }
    // The item line of a source staged at one path names the original.
    void setSourceShown(const QString &stagedAs, const QString &original)
    {
        m_sourceStagedAs = stagedAs;
        m_sourceOriginal = original;
    }
    // A move, not a copy: the clash question says so.
    void setMove(bool move) { m_move = move; }
    // Item lines on standard error (standard output carries a file).
    void setItemsOnStderr(bool on) { m_itemsOnStderr = on; }
    // Cancels the job at its next check and ends a clash question (SIGINT;
    // async-signal-safe).
    static void requestCancel();
    // Once per program, before a job: the terminal's width follows SIGWINCH.
    static void installSignalHandlers();

    void progress(const TQCopyProgress &progress) override;
    void itemDone(const TQFileSystemItemPtr &item, const QString &target) override;
    TQCopyClashAnswer askClash(TQCopyClash kind, const TQFileSystemItemPtr &item) override;
    void showError(const TQText &message) override;
    void finished(int exitCode) override;

    // One progress line: bar, bytes, rate, time estimate, in `columns`.
    static QString progressLine(const TQCopyProgress &progress, double elapsedSeconds, const QString &toDir,
                                int columns);

private:
    bool m_move = false;
    void draw(const TQCopyProgress &progress, bool force);
    void clearLine();
    static bool readAnswer(std::string &line);

    QString m_toDir;
    TQCliClashPolicy m_policy;
    bool m_interactive;
    Output m_output;
    TQCopyJob *m_job = nullptr;
    QElapsedTimer m_started;
    qint64 m_lastDraw = -1000000;
    bool m_lineShown = false;
    int m_columns = 80;
    QString m_stagedAs;
    QString m_finalPath;
    bool m_itemsOnStderr = false;
    QString m_sourceStagedAs;
    QString m_sourceOriginal;
    TQCopyProgress m_last;
};
