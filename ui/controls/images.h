#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The application's own images, looked up by the names the windows give
// them (compiled in from resources/images, one SVG per name). A name the
// resources do not hold gives a null icon, never a crash.
class TQImages
{
public:
    static QString path(const QString &name);
    static bool exists(const QString &name);
    static QIcon icon(const QString &name);
    // The image drawn at this size in device-independent pixels.
    static QPixmap pixmap(const QString &name, const QSize &size, qreal devicePixelRatio = 1.0);
};
