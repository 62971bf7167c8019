#include "ui/controls/images.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

QString TQImages::path(const QString &name)
{
    // Names may carry the extension of the bitmaps they stand for
    // ("wait_anime_01.png"); the artwork is SVG whatever the name says.
    QString stem = name;
    if (stem.endsWith(QLatin1String(".png")))
        stem.chop(4);
    return QStringLiteral(":/images/") + stem + QStringLiteral(".svg");
}

bool TQImages::exists(const QString &name)
{
    return !name.isEmpty() && QFile::exists(path(name));
}

QIcon TQImages::icon(const QString &name)
{
    return exists(name) ? QIcon(path(name)) : QIcon();
}

QPixmap TQImages::pixmap(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (!exists(name))
        return pixmap;
    QSvgRenderer renderer(path(name));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
