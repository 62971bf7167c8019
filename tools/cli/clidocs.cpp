// The manual page and the bash completion of velmora-cli, made from the
// same table of commands that --help prints, so that none of the three can
// say something the others do not.
#include "tools/cli/clidocs.h"

#include "tools/cli/clicommands.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Text as roff takes it: backslashes and leading dots or quotes escaped.
QString roff(QString text)
{
    // Backslashes go first: escaping hyphens adds backslashes of its own, which a later pass would
    // turn into \e. So a\b-c becomes a\eb\-c.
    text.replace(u'\\', QStringLiteral("\\e"));
    // A bare hyphen may be set as a typographic one, and an option copied from the page would then
    // not work; \- stays a plain minus.
    text.replace(u'-', QStringLiteral("\\-"));
    QStringList lines = text.split(u'\n');
    // A line that begins with a dot or a quote would be read as a request and vanish from the
    // page. The zero-width \& in front stops that, and is added after the backslash pass so that
    // it is not escaped itself.
    for (QString &line : lines)
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(u'\n');
}

// Nothing is quoted here. The result lands between double quotes in the script and is split at
// blanks by compgen, so the words must hold no blanks, quotes or dollar signs.
QString sh(const QStringList &words) { return words.join(u' '); }

} // namespace

// Puts a fixed head and a fixed tail around one section per command, in table order. The fixed
// text carries its roff escapes by hand; usage, help and example get theirs from roff().
QString TQCliDocs::manPage()
{
    QString page;
    // The empty third field is the date, so the heading changes only with the version.
    // VELMORA_VERSION has to be a string literal for QStringLiteral to accept it.
    page += QStringLiteral(".TH VELMORA\\-CLI 1 \"\" \"Velmora %1\" \"User Commands\"\n").arg(QStringLiteral(VELMORA_VERSION));
    // The global options are written out here and again in bashCompletion(), not taken from the
    // table, so a new one has to be added in both.
    page += QStringLiteral(
        ".SH NAME\n"
        "velmora\\-cli \\- a member of the Velmora sharing network on the command line\n"
        ".SH SYNOPSIS\n"
        ".B velmora\\-cli\n"
        ".RI [ \"GLOBAL OPTIONS\" ]\n"
        ".I COMMAND\n"
        ".RI [ ARGS ...]\n"
        ".SH DESCRIPTION\n"
        ".B velmora\\-cli\n"
        "uses the same core as the application\n"
        ".BR velmora (1).\n"
        ".I MEMBER\n"
        "is a member's address or host name;\n"
        ".IR MEMBER : PATH\n"
        "a path on it, with \"/\" or \"\\e\" separators (write ./a:b for a file on this computer whose\n"
        "name holds a colon).\n"
        ".SH GLOBAL OPTIONS\n"
        "They may stand anywhere on the line before \"\\-\\-\".\n"
        ".TP\n.BI \\-\\-port \" N\"\nThe members' sharing port (default 10101).\n"
        ".TP\n.BI \\-\\-bind \" ADDRESS\"\nThe address calls are made from.\n"
        ".TP\n.B \\-\\-verbose\nThe log on standard error, debug lines included.\n"
        ".TP\n.BR \\-q \", \" \\-\\-quiet\nNo progress; only errors and what was asked for.\n"
        ".TP\n.BR \\-h \", \" \\-\\-help\nThe overview of the commands.\n"
        ".TP\n.B \\-\\-version\nThe version.\n"
        ".SH COMMANDS\n");
    for (const TQCliCommand &c : TQCliCommands::all()) {
        // Both markers are filled by one call, so a %2 inside a name would not be replaced in
        // turn.
        page += QStringLiteral(".SS %1\n.nf\n.B velmora\\-cli %2\n.fi\n").arg(QString::fromUtf8(c.name),
                                                                        roff(QString::fromUtf8(c.usage)));
        // Without .nf the lines of the help would be run together into a paragraph; .fi must
        // follow, or the rest of the page would stay unfilled.
        page += QStringLiteral(".PP\n.nf\n%1\n.fi\n").arg(roff(QString::fromUtf8(c.help)));
        page += QStringLiteral(".PP\nExample:\n.PP\n.RS\n.nf\n%1\n.fi\n.RE\n").arg(roff(QString::fromUtf8(c.example)));
    }
    // Also fixed text, to be kept in step with the program by hand. The 130 is what a shell
    // reports for death by signal 2, SIGINT: 128 + 2.
    page += QStringLiteral(
        ".SH EXIT STATUS\n"
        "0 when everything asked for was done, 1 when something failed or was cancelled, 2 for a\n"
        "command line that cannot be used. Stopped by Ctrl\\-C, it cleans up and dies of SIGINT,\n"
        "so that a calling shell stops too and sees the status 130.\n"
        ".SH ENVIRONMENT\n"
        ".TP\n.B VELMORA_SHARING_PORT\nThe sharing port when \\-\\-port is not given.\n"
        ".TP\n.B VELMORA_DEVICE_PASSWORD\nThe device password for members \\-\\-device.\n"
        ".SH SEE ALSO\n"
        ".BR velmora (1),\n"
        ".BR velmorad (8)\n");
    return page;
}

QString TQCliDocs::bashCompletion()
{
    QStringList names;
    // Options that take a value, after which no option or command may be offered. A set, because
    // several commands can share one.
    QSet<QString> valued{QStringLiteral("--port"), QStringLiteral("--bind")};
    QString cases;
    for (const TQCliCommand &c : TQCliCommands::all()) {
        names << QString::fromUtf8(c.name);
        QStringList options = c.flags + c.values;
        for (const QString &v : c.values)
            valued.insert(v);
        options << QStringLiteral("--help");
        // A command x with flag --a and value option --b gives the arm x) opts="--a --b --help" ;;
        // on its own line.
        cases += QStringLiteral("        %1) opts=\"%2\" ;;\n").arg(QString::fromUtf8(c.name), sh(options));
    }
    QStringList valuedList = valued.values();
    // The order of a QSet can differ from run to run; sorting keeps the script the same.
    valuedList.sort();
    const QString folders = QStringLiteral("--drive | --data");
    QStringList plainValued;
    // The shell runs the first arm that matches, and the plain one stands before the folder one,
    // so --drive and --data must be left out here to reach _filedir -d. --port and --bind always
    // remain, so the pattern is never empty.
    for (const QString &v : valuedList)
        if (v != QLatin1String("--drive") && v != QLatin1String("--data"))
            plainValued << v;
    // The script needs _init_completion and _filedir from the bash-completion package. Its loop
    // skips the value after --port or --bind, so in "--port 5000 x" the command is x, and it stops
    // before the word being typed. All four markers are filled in one pass; any further percent
    // sign with a digit in this text would be taken for a marker too.
    return QStringLiteral(
               "# bash completion for velmora-cli (made by velmora-cli --completion)\n"
               "_velmora_cli()\n"
               "{\n"
               "    local cur prev words cword\n"
               "    _init_completion || return\n"
               "\n"
               "    local commands=\"%1\"\n"
               "    local global=\"--port --bind --verbose -q --quiet --help --version\"\n"
               "\n"
               "    # The command is the first word that is neither an option nor its value.\n"
               "    local i cmd=\"\"\n"
               "    for ((i = 1; i < cword; i++)); do\n"
               "        case ${words[i]} in\n"
               "            --port | --bind) ((i++)) ;;\n"
               "            -*) ;;\n"
               "            *) cmd=${words[i]}; break ;;\n"
               "        esac\n"
               "    done\n"
               "\n"
               "    case $prev in\n"
               "        %2)\n"
               "            return ;;\n"
               "        %3)\n"
               "            _filedir -d; return ;;\n"
               "    esac\n"
               "\n"
               "    if [[ -z $cmd ]]; then\n"
               "        if [[ $cur == -* ]]; then\n"
               "            COMPREPLY=($(compgen -W \"$global\" -- \"$cur\"))\n"
               "        else\n"
               "            COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n"
               "        fi\n"
               "        return\n"
               "    fi\n"
               "\n"
               "    local opts=\"--help\"\n"
               "    case $cmd in\n"
               "%4"
               "    esac\n"
               "    if [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$opts $global\" -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "    # Local paths; MEMBER:PATH is typed.\n"
               "    _filedir\n"
               "} &&\n"
               "    complete -F _velmora_cli velmora-cli\n")
        .arg(sh(names), plainValued.join(QStringLiteral(" | ")), folders, cases);
}
