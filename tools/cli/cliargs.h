#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// One command's arguments: positional words, flags and options with a
// value ("--port 5" or "--port=5"). "--" ends the options.
struct TQCliArgs
{
    QStringList positional;
    QSet<QString> flags;
    QMap<QString, QStringList> values; // every value given, in order
    QString error; // set when the line does not fit the command
    QStringList line; // the arguments as given, for options whose order matters

    bool has(const QString &flag) const { return flags.contains(flag); }
    QString value(const QString &option, const QString &fallback = {}) const
    {
        const QStringList all = values.value(option);
        return all.isEmpty() ? fallback : all.last();
    }

    static TQCliArgs parse(const QStringList &args, const QStringList &knownFlags,
                           const QStringList &knownValues);
};
