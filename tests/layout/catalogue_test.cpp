// The English catalogue against the sources: lupdate over every folder the
// user's texts come from (scripts/lib/translated-folders) must find no text
// without a finished translation, no translation may lose or invent a
// placeholder, and the catalogue keeps no text the sources no longer have.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// The test has lupdate extract every text from the source folders into a temporary .ts file, reads
// that file and the shipped English one with the same parser, and compares the two maps in both
// directions. A text is identified by its context together with its source text, so equal words in
// two contexts need two entries. Only the keys of the extracted file matter, since its
// translations are still blank.
const QString kRoot = QStringLiteral(VELMORA_SOURCE_DIR);

struct Entry
{
    QString translation;
    bool finished = true;
};

using Catalogue = QMap<std::pair<QString, QString>, Entry>;

// Walks the XML once, remembering the latest context name and source text, and stores an entry
// when the translation that follows them arrives. This relies on the order name, source,
// translation within the file. A repeated key keeps the last entry. A file that can't be opened
// gives an empty catalogue without a failure here; malformed XML fails the running test but still
// returns what was read so far.
Catalogue read(const QString &path)
{
    Catalogue out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&f);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // Any other type, or none, counts as finished.
            const bool unfinished = xml.attributes().value(QStringLiteral("type")) == u"unfinished";
            // Plural texts hold one <numerusform> per form.
            out[{context, source}] = Entry{xml.readElementText(QXmlStreamReader::IncludeChildElements), !unfinished};
        }
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(path) << ": " << qPrintable(xml.errorString());
    return out;
}

// Collects the distinct markers %1 to %99, so order and repetition don't matter: "%1 of %2" and
// "%2: %1" both give {%1, %2}. The second digit is taken greedily, so "%12" is one marker and not
// %1 followed by a 2.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("%([1-9][0-9]?)"));
    QSet<QString> out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured(0));
    return out;
}

// Returns the first lupdate found, trying the folder of the Qt in use before the fixed system
// path, or an empty string when neither has it.
QString lupdate()
{
    for (const QString &dir : {QLibraryInfo::path(QLibraryInfo::BinariesPath), QStringLiteral("/usr/lib/qt6/bin")}) {
        const QString p = dir + QStringLiteral("/lupdate");
        if (QFile::exists(p))
            return p;
    }
    return {};
}

TEST(Catalogue, EveryTextOfTheSourcesHasItsTranslationAndNoOtherIsKept)
{
    const QString tool = lupdate();
    ASSERT_FALSE(tool.isEmpty()) << "lupdate is missing (qt6-l10n-tools, scripts/setup installs it)";
    QProcess folders;
    folders.start(kRoot + QStringLiteral("/scripts/lib/translated-folders"));
    ASSERT_TRUE(folders.waitForFinished());
    const QStringList names =
        QString::fromUtf8(folders.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Two folders that must be present show that the script really printed its list; an empty list
    // would leave lupdate nothing to extract.
    ASSERT_TRUE(names.contains(QStringLiteral("core")) && names.contains(QStringLiteral("ui")));

    QTemporaryDir tmp;
    const QString extracted = tmp.filePath(QStringLiteral("extracted.ts"));
    QFile seed(extracted);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // An empty catalogue that already names its languages, Japanese source and English
    // translation, for lupdate to fill in.
    seed.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
               "<TS version=\"2.1\" language=\"en\" sourcelanguage=\"ja\">\n</TS>\n");
    // Closing flushes the seed to disk, which has to happen before the other process opens it.
    seed.close();
    QStringList args{QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                     QStringLiteral("none"), QStringLiteral("-I"), kRoot};
    for (QString n : names)
        args << kRoot + u'/' + n.trimmed();
    args << QStringLiteral("-ts") << extracted;
    QProcess run;
    run.start(tool, args);
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();

    const Catalogue found = read(extracted);
    const Catalogue shipped = read(kRoot + QStringLiteral("/resources/translations/velmora_en.ts"));
    ASSERT_GT(found.size(), 0);

    // Each extracted text lands in at most one of the first three lists, because the checks below
    // form one chain; the end check must come first, as the later ones dereference the iterator.
    QStringList missing, unfinished, wrongPlaces, stale;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const QString where = QStringLiteral("[%1] %2").arg(it.key().first, it.key().second);
        const auto s = shipped.constFind(it.key());
        if (s == shipped.cend())
            missing << where;
        else if (!s->finished || s->translation.isEmpty())
            unfinished << where;
        else if (placeholders(s->translation) != placeholders(it.key().second))
            wrongPlaces << where + QStringLiteral(" -> ") + s->translation;
    }
    for (auto it = shipped.cbegin(); it != shipped.cend(); ++it)
        if (!found.contains(it.key()))
            stale << QStringLiteral("[%1] %2").arg(it.key().first, it.key().second);
    const QString fix = QStringLiteral("\n(scripts/translations brings the catalogue up to date)");
    // Expectations rather than assertions, so one run reports all four kinds of difference.
    EXPECT_TRUE(missing.isEmpty()) << "not in the catalogue:\n" << qPrintable(missing.join(u'\n') + fix);
    EXPECT_TRUE(unfinished.isEmpty()) << "not translated:\n" << qPrintable(unfinished.join(u'\n') + fix);
    EXPECT_TRUE(wrongPlaces.isEmpty()) << "placeholders differ:\n" << qPrintable(wrongPlaces.join(u'\n'));
    EXPECT_TRUE(stale.isEmpty()) << "no longer in the sources:\n" << qPrintable(stale.join(u'\n') + fix);
}

} // namespace
