#include "tools/cli/cli.h"

#include "members/memberfileoperations.h"
#include "core/config.h"
#include "core/frontend.h"
#include "core/log.h"
#include "tools/cli/clicommands.h"

#include <atomic>
#include <cstdio>

namespace {

// Alerts of the shared code become lines on standard error.
class TQCliFrontEnd : public TQFrontEnd
{
public:
    int alert(const TQAlertRequest &request) override
    {
        QString text = request.message;
        if (!request.informativeText.isEmpty())
            text += u' ' + request.informativeText;
        TQCli::err(QStringLiteral("velmora-cli: %1").arg(text.replace(u'\n', u' ')));
        return 1;
    }
    // Sends again as often as --retry allows, then gives up.
    int chatResendQuestion(const QStringList &memberNames) override
    {
        const bool again = retries.fetch_sub(1) > 0;
        TQCli::err(QStringLiteral("velmora-cli: not confirmed by %1%2")
                       .arg(memberNames.join(QStringLiteral(", ")),
                            again ? QStringLiteral("; sending again") : QString()));
        return again ? 1 : 0;
    }
    std::atomic<int> retries{0};
};

TQCliFrontEnd &cliFrontEnd()
{
    static TQCliFrontEnd frontEnd;
    return frontEnd;
}

void printOverview()
{
    TQCli::out(QStringLiteral(
        "usage: velmora-cli [--port N] [--bind ADDRESS] [--verbose] COMMAND [ARGS...]\n\n"
        "A member of the sharing network on the command line. MEMBER is a member's\n"
        "address; MEMBER:PATH a path on it, with \"/\" or \"\\\" separators.\n\n"
        "  --port N          the members' sharing port (default 10101)\n"
        "  --bind ADDRESS    the address calls are made from\n"
        "  --verbose         the log on standard error\n\n"
        "Commands:"));
    for (const TQCliCommand &c : TQCliCommands::all())
        TQCli::out(QStringLiteral("  %1").arg(QString::fromUtf8(c.usage)));
    TQCli::out(QStringLiteral("\n'velmora-cli COMMAND --help' tells more about one command."));
}

void printHelp(const TQCliCommand &c)
{
    TQCli::out(QStringLiteral("usage: velmora-cli %1\n\n%2").arg(QString::fromUtf8(c.usage), QString::fromUtf8(c.help)));
}

} // namespace

void TQCli::setRetries(int count) { cliFrontEnd().retries = count; }

void TQCli::out(const QString &text)
{
    std::fputs((text + u'\n').toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void TQCli::err(const QString &text)
{
    std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

int TQCli::run(const QStringList &argsIn)
{
    TQFrontEnd::setInstance(&cliFrontEnd());
    TQLog::setLogFile(QString());
    TQMemberFileOperations::install();

    QStringList args = argsIn;
    // Options for every command, before the command's name.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help")) {
            printOverview();
            return Ok;
        }
        if (option == QLatin1String("--verbose")) {
            TQLog::setVerbose(true);
            continue;
        }
        if ((option == QLatin1String("--port") || option == QLatin1String("--bind")) && !args.isEmpty()) {
            TQConfig::set(option == QLatin1String("--port") ? TQConfig::SharingPort : TQConfig::BindAddress,
                          args.takeFirst());
            continue;
        }
        err(QStringLiteral("velmora-cli: unknown option %1 (see velmora-cli --help)").arg(option));
        return Usage;
    }
    if (args.isEmpty()) {
        printOverview();
        return Usage;
    }
    const QString name = args.takeFirst();
    for (const TQCliCommand &c : TQCliCommands::all()) {
        if (name != QLatin1String(c.name))
            continue;
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            printHelp(c);
            return Ok;
        }
        const TQCliArgs parsed = TQCliArgs::parse(args, c.flags, c.values);
        if (!parsed.error.isEmpty()) {
            err(QStringLiteral("velmora-cli %1: %2").arg(name, parsed.error));
            err(QStringLiteral("usage: velmora-cli %1").arg(QString::fromUtf8(c.usage)));
            return Usage;
        }
        return c.run(parsed);
    }
    err(QStringLiteral("velmora-cli: unknown command %1 (see velmora-cli --help)").arg(name));
    return Usage;
}
