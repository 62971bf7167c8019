#include "tools/cli/cli.h"

#include "members/memberfileoperations.h"
#include "core/config.h"
#include "core/frontend.h"
#include "core/log.h"
#include "core/translation.h"
#include "tools/cli/clicommands.h"
#include "tools/cli/clidocs.h"
#include "tools/cli/clilocation.h"
#include "core/printable.h"
#include "protocol/commandbase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdio>

namespace {

// Alerts of the shared code become lines on standard error.
class TQCliFrontEnd : public TQFrontEnd
{
public:
    TQAlertAnswer alert(const TQAlertRequest &asked) override
    {
        // The core's texts in the user's language, from the windows' catalogue.
        const TQAlertRequest request = TQTranslation::alert(asked);
        QString text = request.message.shown();
        if (!request.informativeText.isEmpty())
            text += u' ' + request.informativeText.shown();
        TQCli::err(QStringLiteral("velmora-cli: %1").arg(text.replace(u'\n', u' ')));
        return TQAlertAnswer::Default;
    }
    // Sends again as often as --retry allows, then gives up.
    TQAlertAnswer chatResendQuestion(const QStringList &memberNames) override
    {
        const bool again = retries.fetch_sub(1) > 0;
        TQCli::err((again ? QCoreApplication::translate("velmora-cli", "velmora-cli: %1 から受け取りの返事がありません。もう一度送ります")
                          : QCoreApplication::translate("velmora-cli", "velmora-cli: %1 から受け取りの返事がありません"))
                       .arg(memberNames.join(QStringLiteral(", "))));
        return again ? TQAlertAnswer::Default : TQAlertAnswer::Alternate;
    }
    std::atomic<int> retries{0};
};

// Built on first use and kept until the process ends, so the pointer given to setInstance() stays
// valid, and setRetries() reaches the same object that answers the questions.
TQCliFrontEnd &cliFrontEnd()
{
    static TQCliFrontEnd frontEnd;
    return frontEnd;
}

void printOverview()
{
    TQCli::out(QStringLiteral(
        "usage: velmora-cli [GLOBAL OPTIONS] COMMAND [ARGS...]\n\n"
        "A member of the sharing network on the command line. MEMBER is a member's\n"
        "address or host name; MEMBER:PATH a path on it, with \"/\" or \"\\\" separators\n"
        "(write ./a:b for a file on this computer whose name holds a colon).\n\n"
        "Global options (anywhere before \"--\"):\n"
        "  --port N          the members' sharing port (default 10101)\n"
        "  --bind ADDRESS    the address calls are made from\n"
        "  --verbose         the log on standard error, debug lines included, and a line for\n"
        "                    each conversation with a member (member, command, result, time)\n"
        "  -q, --quiet       no progress, only errors and what was asked for\n"
        "  -h, --help        this text\n"
        "  --version         the version\n\n"
        "Commands:"));
    for (const TQCliCommand &c : TQCliCommands::all())
        TQCli::out(QStringLiteral("  %1").arg(QString::fromUtf8(c.usage)));
    TQCli::out(QStringLiteral("\n'velmora-cli COMMAND --help' tells more about one command.\n"
                              "Exit status: 0 done, 1 failed or cancelled, 2 bad command line; Ctrl-C: killed by SIGINT (130)."));
}

void printHelp(const TQCliCommand &c)
{
    TQCli::out(QStringLiteral("usage: velmora-cli %1\n\n%2\n\nexample:\n  %3")
                   .arg(QString::fromUtf8(c.usage), QString::fromUtf8(c.help), QString::fromUtf8(c.example)));
}

// The two lists decide whether an option takes a value. A name added to either needs its own
// branch in applyGlobal() as well, since that function accepts a name it does not know without
// doing anything.
const QStringList kGlobalFlags{QStringLiteral("--verbose"), QStringLiteral("-q"), QStringLiteral("--quiet")};
const QStringList kGlobalValues{QStringLiteral("--port"), QStringLiteral("--bind")};

bool quietFlag = false;

// Applies a global option; false with a message for a bad value.
bool applyGlobal(const QString &option, const QString &value, bool portZeroAllowed, QString &error)
{
    if (option == QLatin1String("--verbose")) {
        TQLog::setStderrLevel(TQLog::Debug);
        TQCommandBase::setTraceConversations(true);
    } else if (option == QLatin1String("-q") || option == QLatin1String("--quiet")) {
        quietFlag = true;
    } else if (option == QLatin1String("--port")) {
        bool ok = false;
        const int port = value.toInt(&ok);
        if (!ok || port < (portZeroAllowed ? 0 : 1) || port > 65535) {
            error = QCoreApplication::translate("velmora-cli", "--port %1 はポート番号（1 から 65535）ではありません").arg(value);
            return false;
        }
        TQConfig::set(TQConfig::SharingPort, QString::number(port));
    } else if (option == QLatin1String("--bind")) {
        if (!TQCliLocation::isAddress(value)) {
            error = QCoreApplication::translate("velmora-cli", "--bind %1 は IPv4 のアドレスではありません").arg(value);
            return false;
        }
        TQConfig::set(TQConfig::BindAddress, value);
    }
    return true;
}

} // namespace

void TQCli::setRetries(int count) { cliFrontEnd().retries = count; }

void TQCli::out(const QString &text)
{
    // Flushed after each line, because standard output into a pipe is buffered in blocks: a
    // program waiting for a line would otherwise not see it until the buffer fills or the process
    // ends.
    std::fputs((text + u'\n').toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void TQCli::err(const QString &text)
{
    std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

bool TQCli::quiet() { return quietFlag; }

bool TQCli::stdoutIsTerminal()
{
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
}

QString TQCli::shown(const QString &text)
{
    if (stdoutIsTerminal())
        return tqPrintableLine(text);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case 0x2028: out += QStringLiteral("\\u{2028}"); break;
        case 0x2029: out += QStringLiteral("\\u{2029}"); break;
        default: out += c;
        }
    }
    return out;
}

void TQCli::json(const QJsonObject &object)
{
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

int TQCli::run(const QStringList &argsIn)
{
    TQFrontEnd::setInstance(&cliFrontEnd());
    TQTranslation::install();
    TQLog::setLogFile(QString());
    TQMemberFileOperations::install();

    QStringList args = argsIn;
    // Global options before the command's name.
    QString error;
    while (!args.isEmpty() && args.first().startsWith(u'-') && args.first() != QLatin1String("--")) {
        const QString word = args.takeFirst();
        const qsizetype eq = word.indexOf(u'=');
        const QString option = eq > 0 ? word.left(eq) : word;
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            printOverview();
            return Ok;
        }
        // The build makes the manual page and the completion from these.
        if (option == QLatin1String("--man") || option == QLatin1String("--completion")) {
            std::fputs((option == QLatin1String("--man") ? TQCliDocs::manPage() : TQCliDocs::bashCompletion())
                           .toUtf8()
                           .constData(),
                       stdout);
            return Ok;
        }
        if (option == QLatin1String("--version")) {
            out(QStringLiteral("velmora-cli %1").arg(QStringLiteral(VELMORA_VERSION)));
            return Ok;
        }
        QString value;
        if (kGlobalValues.contains(option)) {
            if (eq > 0) {
                value = word.mid(eq + 1);
            } else if (!args.isEmpty()) {
                value = args.takeFirst();
            } else {
                err(QCoreApplication::translate("velmora-cli", "velmora-cli: %1 には値が要ります").arg(option));
                return Usage;
            }
        } else if (!kGlobalFlags.contains(word)) {
            err(QCoreApplication::translate("velmora-cli", "velmora-cli: %1 というオプションはありません（velmora-cli --help を見てください）").arg(word));
            return Usage;
        }
        // serve takes --port 0 (a free port) and checks its own values.
        const bool serve = args.value(0) == QLatin1String("serve");
        if (!applyGlobal(option, value, serve, error)) {
            err(QStringLiteral("velmora-cli: %1").arg(error));
            return Usage;
        }
    }
    if (args.isEmpty() || args.first() == QLatin1String("--")) {
        printOverview();
        return Usage;
    }
    const QString name = args.takeFirst();
    for (const TQCliCommand &c : TQCliCommands::all()) {
        if (name != QLatin1String(c.name))
            continue;
        // -h is the help, except for commands where it means human sizes.
        const QStringList options = args.mid(0, args.indexOf(QStringLiteral("--")) < 0 ? args.size()
                                                                                       : args.indexOf(QStringLiteral("--")));
        if (options.contains(QLatin1String("--help"))
            || (options.contains(QLatin1String("-h")) && !c.flags.contains(QLatin1String("-h")))) {
            printHelp(c);
            return Ok;
        }
        QStringList values = c.values;
        for (const QString &g : kGlobalValues)
            if (!values.contains(g))
                values << g;
        TQCliArgs parsed = TQCliArgs::parse(args, c.flags + kGlobalFlags, values);
        if (parsed.error.isEmpty()) {
            for (const QString &flag : kGlobalFlags)
                if (parsed.has(flag) && !c.flags.contains(flag))
                    applyGlobal(flag, {}, false, error);
            for (const QString &option : kGlobalValues) {
                if (!parsed.values.contains(option))
                    continue;
                if (!applyGlobal(option, parsed.value(option), name == QLatin1String("serve"), error)) {
                    parsed.error = error;
                    break;
                }
                if (!c.values.contains(option))
                    parsed.values.remove(option);
            }
        }
        if (!parsed.error.isEmpty()) {
            err(QStringLiteral("velmora-cli %1: %2").arg(name, parsed.error));
            err(QCoreApplication::translate("velmora-cli", "使いかた：velmora-cli %1").arg(QString::fromUtf8(c.usage)));
            return Usage;
        }
        return c.run(parsed);
    }
    err(QCoreApplication::translate("velmora-cli", "velmora-cli: %1 というコマンドはありません（velmora-cli --help を見てください）").arg(name));
    return Usage;
}
