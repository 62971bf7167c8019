#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The three-level log. Callers hand finished texts (build them with
// QString::arg); the sink adds a time stamp and the level tag.
//
// Lines go to velmora.log in the XDG state folder (readable by its owner
// only; past kMaxFileSize it moves to velmora.log.1, and so on up to
// kKeptFiles old files) and, from the standard-error level up, to standard
// error as well (--verbose or VELMORA_VERBOSE=1: every line). Pass phrases
// never reach either: every secret registered with addSecret() is masked in
// each line before it is written.
class TQLog
{
public:
    enum Level { Debug = 0, Info = 1, Error = 2, Nothing = 3 };

    static constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;
    static constexpr int kKeptFiles = 3;

    static void debug(const QString &text);
    static void info(const QString &text);
    static void error(const QString &text);

    // The sink. tag is "debug", "info " or "error".
    static void logging(const QString &tag, const QString &text);

    // Where the log file lives; an empty path turns the file off.
    static void setLogFile(const QString &path);
    static QString logFile();
    static QString defaultLogFile();
    // On: every line to standard error as well; off: none.
    static void setVerbose(bool on);
    // The lowest level copied to standard error.
    static void setStderrLevel(Level level);
    static Level stderrLevel();

    // A secret (pass phrase, password) that must never appear in the log.
    static void addSecret(const QString &secret);

    // Tests observe every line (tag, text) as it is written.
    using Observer = std::function<void(const QString &tag, const QString &text)>;
    static int addObserver(Observer observer);
    static void removeObserver(int id);
};
