#pragma once

#include <QDir>
#include <QString>

// Paths of a pane as its folders, history and location compare them.
namespace TQPanePaths {

// The one form: "/" separators, no "." or ".." steps, no trailing
// separator.
inline QString standard(const QString &path)
{
    QString p = QDir::cleanPath(QString(path).replace(u'\\', u'/'));
    if (p.isEmpty() || p == u".")
        return QStringLiteral("/");
    return p.startsWith(u'/') ? p : u'/' + p;
}

inline QString parentOf(const QString &path)
{
    const QString p = standard(path);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

} // namespace TQPanePaths
