#include "tools/cli/clilocation.h"

#include <QDir>
#include <QFileInfo>
#include <arpa/inet.h>

bool TQCliLocation::isAddress(const QString &text)
{
    in_addr address{};
    return text.count(u'.') == 3 && ::inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

QString TQCliLocation::memberPath(const QString &path)
{
    QString p = QString(path).replace(u'\\', u'/');
    if (!p.startsWith(u'/'))
        p.prepend(u'/');
    p = QDir::cleanPath(p);
    return p;
}

TQCliLocation TQCliLocation::parse(const QString &argument)
{
    TQCliLocation l;
    const qsizetype colon = argument.indexOf(u':');
    if (colon > 0 && isAddress(argument.left(colon))) {
        l.member = argument.left(colon);
        l.path = memberPath(argument.mid(colon + 1));
    } else if (isAddress(argument)) {
        l.member = argument;
        l.path = QStringLiteral("/");
    } else {
        l.path = QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
    }
    return l;
}
