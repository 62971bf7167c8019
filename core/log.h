#pragma once

#include <QString>
#include <functional>

// The three-level log. Callers hand finished texts (build them with
// QString::arg); the sink adds a time stamp and the level tag.
//
// Lines go to velmora.log in the XDG state folder and, when verbose is on
// (--verbose or VELMORA_VERBOSE=1), to standard error as well. Pass phrases
// never reach either: every secret registered with addSecret() is masked in
// each line before it is written.
class TQLog
{
public:
    static void debug(const QString &text);
    static void info(const QString &text);
    static void error(const QString &text);

    // The sink. tag is "debug", "info " or "error".
    static void logging(const QString &tag, const QString &text);

    // Where the log file lives; an empty path turns the file off.
    static void setLogFile(const QString &path);
    static QString logFile();
    static QString defaultLogFile();
    static void setVerbose(bool on);

    // A secret (pass phrase, password) that must never appear in the log.
    static void addSecret(const QString &secret);

    // Tests observe every line (tag, text) as it is written.
    using Observer = std::function<void(const QString &tag, const QString &text)>;
    static int addObserver(Observer observer);
    static void removeObserver(int id);
};
