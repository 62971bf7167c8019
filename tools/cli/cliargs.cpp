#include "tools/cli/cliargs.h"

#include <QCoreApplication>

TQCliArgs TQCliArgs::parse(const QStringList &args, const QStringList &knownFlags, const QStringList &knownValues)
{
    TQCliArgs a;
    a.line = args;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(u'-')) {
            a.positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const qsizetype eq = arg.indexOf(u'=');
        const QString name = eq > 0 ? arg.left(eq) : arg;
        if (knownValues.contains(name)) {
            if (eq > 0) {
                a.values[name] << arg.mid(eq + 1);
            } else if (i + 1 < args.size()) {
                a.values[name] << args[++i];
            } else {
                a.error = QCoreApplication::translate("velmora-cli", "%1 には値が要ります").arg(name);
                return a;
            }
        } else if (knownFlags.contains(arg)) {
            a.flags.insert(arg);
        } else {
            a.error = QCoreApplication::translate("velmora-cli", "%1 というオプションはありません").arg(arg);
            return a;
        }
    }
    return a;
}
