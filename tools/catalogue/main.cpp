// Brings the English catalogue up to date with the texts lupdate found in
// the sources, without rewriting the rest of the file: its layout (contexts
// sorted by name, four-space indents, entities as written) stays, texts no
// longer in the sources go, new ones are added at the end of their context
// as unfinished, everything else is left byte for byte.
//
//   velmora-catalogue EXTRACTED.ts CATALOGUE.ts
//
// EXTRACTED.ts is what lupdate wrote into an empty file for the whole tree
// (scripts/translations runs both).
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cstdio>

namespace {

struct Message
{
    QString source;
    QString raw; // the whole <message> block with its line ends
};

struct Context
{
    QString name;
    QString head; // "    <context>\n        <name>...</name>\n"
    QList<Message> messages;
};

QString unescape(QString s)
{
    static const QRegularExpression numeric(QStringLiteral("&#x([0-9a-fA-F]+);|&#([0-9]+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const uint code = m.captured(1).isEmpty() ? m.captured(2).toUInt() : m.captured(1).toUInt(nullptr, 16);
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        last = m.capturedEnd();
    }
    out += s.mid(last);
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

QString escape(QString s)
{
    return s.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'\'', QStringLiteral("&apos;"));
}

// (context, source) in the order lupdate wrote them.
bool readExtracted(const QString &path, QList<std::pair<QString, QString>> &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&f);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"source")
            out.append({context, xml.readElementText()});
    }
    return !xml.hasError();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: velmora-catalogue EXTRACTED.ts CATALOGUE.ts\n");
        return 2;
    }
    QList<std::pair<QString, QString>> extracted;
    if (!readExtracted(args[1], extracted)) {
        std::fprintf(stderr, "velmora-catalogue: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QFile f(args[2]);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velmora-catalogue: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    const QString text = QString::fromUtf8(f.readAll());
    f.close();

    static const QRegularExpression contextRe(
        QStringLiteral("(    <context>\\n        <name>([^<]*)</name>\\n)(.*?)    </context>\\n"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression messageRe(QStringLiteral("        <message[^>]*>\\n.*?        </message>\\n"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression sourceRe(QStringLiteral("<source>(.*?)</source>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const qsizetype first = text.indexOf(QStringLiteral("    <context>"));
    const qsizetype end = text.lastIndexOf(QStringLiteral("</TS>"));
    if (first < 0 || end < 0) {
        std::fprintf(stderr, "velmora-catalogue: %s is not in the catalogue's layout\n", qPrintable(args[2]));
        return 1;
    }
    QList<Context> contexts;
    for (auto it = contextRe.globalMatch(text, first); it.hasNext();) {
        const auto m = it.next();
        Context c{unescape(m.captured(2)), m.captured(1), {}};
        const QString body = m.captured(3);
        for (auto mi = messageRe.globalMatch(body); mi.hasNext();) {
            const QString raw = mi.next().captured(0);
            c.messages.append({unescape(sourceRe.match(raw).captured(1)), raw});
        }
        contexts.append(c);
    }

    QMap<QString, QList<QString>> wanted; // by context, in source order
    QSet<QString> wantedKeys;
    for (const auto &[context, source] : extracted) {
        const QString key = context + QChar(0) + source;
        if (wantedKeys.contains(key))
            continue;
        wantedKeys.insert(key);
        wanted[context].append(source);
    }

    int added = 0, dropped = 0;
    QMap<QString, Context> byName;
    for (Context &c : contexts) {
        QList<Message> kept;
        QSet<QString> have;
        for (const Message &m : c.messages) {
            if (wantedKeys.contains(c.name + QChar(0) + m.source) && !have.contains(m.source)) {
                kept.append(m);
                have.insert(m.source);
            } else {
                ++dropped;
                std::fprintf(stderr, "dropped [%s] %s\n", qPrintable(c.name), qPrintable(m.source));
            }
        }
        c.messages = kept;
        byName.insert(c.name, c);
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (!byName.contains(it.key()))
            byName.insert(it.key(), Context{it.key(),
                                            QStringLiteral("    <context>\n        <name>%1</name>\n").arg(escape(it.key())),
                                            {}});
        Context &c = byName[it.key()];
        QSet<QString> have;
        for (const Message &m : c.messages)
            have.insert(m.source);
        for (const QString &source : it.value()) {
            if (have.contains(source))
                continue;
            c.messages.append({source, QStringLiteral("        <message>\n            <source>%1</source>\n"
                                                      "            <translation type=\"unfinished\"></translation>\n"
                                                      "        </message>\n")
                                           .arg(escape(source))});
            ++added;
            std::fprintf(stderr, "added [%s] %s\n", qPrintable(c.name), qPrintable(source));
        }
    }

    // Contexts keep their place; new ones go before the first name that
    // sorts after them, as the file's contexts are sorted.
    QList<QString> order;
    for (const Context &c : contexts)
        order.append(c.name);
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (order.contains(it.key()))
            continue;
        qsizetype at = 0;
        while (at < order.size() && order[at] < it.key())
            ++at;
        order.insert(at, it.key());
    }
    QString out = text.left(first);
    for (const QString &name : order) {
        const Context &c = byName[name];
        if (c.messages.isEmpty())
            continue;
        out += c.head;
        for (const Message &m : c.messages)
            out += m.raw;
        out += QStringLiteral("    </context>\n");
    }
    out += text.mid(end);
    if (out != text) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "velmora-catalogue: cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
        f.write(out.toUtf8());
    }
    std::fprintf(stderr, "velmora-catalogue: %d added, %d dropped\n", added, dropped);
    return 0;
}
