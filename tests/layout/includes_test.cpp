// Holds the tree to its layers: every #include "folder/..." of every source
// file must point to a folder that layers.txt lets its own folder use, the
// layers themselves must not form a cycle, and only the folders marked
// "gui" may include Qt Gui or Qt Widgets headers.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

namespace {

// Parses layers.txt into a matrix from folder to permissions, then checks both the matrix and the
// tree against it. One test proves that the matrix names only known folders and has no cycle,
// another scans the sources and compares each include with the row of its top-level folder, and
// the last pins down what the ui row may say. The tests share no state: each reads the matrix anew
// and must check the error text before relying on the result.
struct Layer
{
    QSet<QString> uses;
    bool any = false;
    bool gui = false;
};

using Matrix = QMap<QString, Layer>;

const QString kRoot = QStringLiteral(VELMORA_SOURCE_DIR);

// Turns each line of the form "folder: words" into one row. For example, "a: b c gui" gives row a
// with uses {b, c} and gui set, while "*" sets any. On failure it fills in error and returns the
// rows read so far, so callers must look at error first; on success error is left untouched. A
// folder listed twice keeps its last row.
Matrix readMatrix(QString *error)
{
    Matrix matrix;
    QFile file(kRoot + QStringLiteral("/layers.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read layers.txt");
        return matrix;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString line = in.readLine();
        // Without a '#' indexOf gives -1, and left(-1) returns the whole line.
        line = line.left(line.indexOf(QLatin1Char('#'))).trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(QLatin1Char(':'));
        // Refuses a missing colon (-1) as well as an empty folder name (0).
        if (colon <= 0) {
            *error = QStringLiteral("bad line in layers.txt: ") + line;
            return matrix;
        }
        Layer layer;
        const QStringList uses = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &use : uses) {
            if (use == QLatin1String("*"))
                layer.any = true;
            else if (use == QLatin1String("gui"))
                layer.gui = true;
            else
                layer.uses.insert(use);
        }
        matrix.insert(line.left(colon).trimmed(), layer);
    }
    return matrix;
}

// Every header of Qt Gui and Qt Widgets, by the names code includes them
// with (<QWidget>, <QtGui/QImage>, <QtWidgets>).
QSet<QString> guiHeaders()
{
    QSet<QString> names;
    // Names come from the installed Qt, so a missing header folder adds only the bare module name;
    // the caller checks for QWidget to notice that.
    const QString headers = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    for (const QString module : {QStringLiteral("QtGui"), QStringLiteral("QtWidgets")}) {
        names.insert(module);
        const QDir dir(headers + QLatin1Char('/') + module);
        for (const QString &name : dir.entryList(QDir::Files)) {
            names.insert(name);
            names.insert(module + QLatin1Char('/') + name);
        }
    }
    return names;
}

struct Include
{
    QString file; // relative to the root
    int line;
    QString target;
    bool angled;
};

QList<Include> includesOf(const QString &relative)
{
    // Works on single lines: group 1 is the opening bracket or quote, group 2 the path. The '#'
    // must be the first thing after blanks, so an include behind "//" doesn't match.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QList<Include> found;
    QFile file(kRoot + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        // Counted before matching, so line numbers start at 1 as in an editor.
        ++number;
        const auto match = pattern.match(in.readLine());
        if (match.hasMatch())
            found.append({relative, number, match.captured(2), match.captured(1) == QLatin1String("<")});
    }
    return found;
}

// The source folders of the tree: every top-level folder that holds C++.
QStringList sourceFiles()
{
    QStringList files;
    const QDir root(kRoot);
    for (const QString &top : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Hidden folders and build trees are left out, so generated sources aren't held to the
        // layers.
        if (top.startsWith(QLatin1Char('.')) || top.startsWith(QLatin1String("build")))
            continue;
        QDirIterator it(kRoot + QLatin1Char('/') + top, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        // Paths are kept relative to the root, because their first section is later looked up as
        // the layer.
        while (it.hasNext())
            files.append(root.relativeFilePath(it.next()));
    }
    return files;
}

// Depth-first search for a path of at least one step from one folder to another. The seen set must
// start empty; it stops the search from circling in a cycle that doesn't contain the target. With
// a using b and b using a, asking whether a reaches a marks a, goes on to b, and finds a among b's
// uses.
bool reaches(const Matrix &matrix, const QString &from, const QString &to, QSet<QString> &seen)
{
    if (!matrix.contains(from) || seen.contains(from))
        return false;
    seen.insert(from);
    for (const QString &next : matrix[from].uses) {
        // The target is compared before descending: when looking for a cycle it is the starting
        // folder, already in seen, and the recursive call would answer false.
        if (next == to || reaches(matrix, next, to, seen))
            return true;
    }
    return false;
}

TEST(Layers, MatrixIsReadableAndAcyclic)
{
    QString error;
    const Matrix matrix = readMatrix(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(matrix.isEmpty());
    for (auto it = matrix.cbegin(); it != matrix.cend(); ++it) {
        for (const QString &use : it->uses)
            EXPECT_TRUE(matrix.contains(use)) << it.key().toStdString() << " uses unknown layer " << use.toStdString();
        // A fresh set for every starting folder, as marks left by an earlier search would cut this
        // one short.
        QSet<QString> seen;
        EXPECT_FALSE(reaches(matrix, it.key(), it.key(), seen))
            << it.key().toStdString() << " reaches itself through the layers it uses";
    }
}

TEST(Layers, EveryIncludePointsDown)
{
    QString error;
    const Matrix matrix = readMatrix(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QSet<QString> gui = guiHeaders();
    // Without this, an incomplete header list would let Gui includes pass unnoticed.
    ASSERT_TRUE(gui.contains(QStringLiteral("QWidget"))) << "Qt Widgets headers not found";

    QStringList faults;
    const QStringList files = sourceFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        const QString folder = file.section(QLatin1Char('/'), 0, 0);
        // A new top-level folder with C++ sources must get its own row; until then each of its
        // files is reported once and its includes aren't examined.
        if (!matrix.contains(folder)) {
            faults.append(file + QStringLiteral(": folder '") + folder + QStringLiteral("' is not in layers.txt"));
            continue;
        }
        const Layer &layer = matrix[folder];
        for (const Include &inc : includesOf(file)) {
            const QString where = inc.file + QLatin1Char(':') + QString::number(inc.line) + QStringLiteral(": ");
            // Angled includes are only held against the Gui rule; the layer rules below apply to
            // quoted ones.
            if (inc.angled) {
                if (!layer.gui && gui.contains(inc.target))
                    faults.append(where + QStringLiteral("Qt Gui/Widgets header <") + inc.target + QStringLiteral(">"));
                continue;
            }
            if (!inc.target.contains(QLatin1Char('/')))
                continue; // beside the including file
            const QString target = inc.target.section(QLatin1Char('/'), 0, 0);
            // A target that has no row but does exist as a top-level folder isn't exempt, so it is
            // reported below. "detail/x.h" passes when the root has no folder named detail and no
            // row does either.
            if (target == folder || layer.any || (!matrix.contains(target) && !QDir(kRoot + QLatin1Char('/') + target).exists()))
                continue; // own folder, a free folder, or a path relative to the file
            if (!layer.uses.contains(target))
                faults.append(where + QStringLiteral("includes \"") + inc.target + QStringLiteral("\" (") + folder
                              + QStringLiteral(" may not use ") + target + QStringLiteral(")"));
        }
    }
    // Faults are gathered over the whole tree first, so one run lists them all.
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// The windows speak no protocol: what they ask of members goes through the
// member layer, and layers.txt keeps it so.
TEST(Layers, TheWindowsSpeakNoProtocol)
{
    QString error;
    const Matrix matrix = readMatrix(&error);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    // value() returns an empty Layer for a missing row, and both checks below would then pass
    // without testing anything.
    ASSERT_TRUE(matrix.contains(QStringLiteral("ui")));
    // A "*" would permit protocol without naming it, so checking uses alone isn't enough.
    EXPECT_FALSE(matrix.value(QStringLiteral("ui")).any);
    EXPECT_FALSE(matrix.value(QStringLiteral("ui")).uses.contains(QStringLiteral("protocol")));
}
