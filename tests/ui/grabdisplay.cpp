// velmora-grab-display: a picture of the whole display as a PNG file, taken
// from the display server itself (what a user in front of it sees, window
// manager or not). The demo's test uses it on a virtual display to see
// that a member's window really is there.
//   velmora-grab-display [--until-drawn MS] FILE.png
// With --until-drawn it grabs again, every 50 ms for at most MS
// milliseconds, until more than the bare background is on the screen (a
// picture of more than one colour: run the display with a plain
// background, Xvfb -br). Exit status 0 when something is drawn, 1 when the
// screen is one colour, 2 for a wrong command line or no display.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>

namespace {
bool drawn(const QImage &picture)
{
    if (picture.isNull())
        return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb background = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (row[x] != background)
                return true;
    }
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int waitMs = 0;
    if (args.size() == 3 && args[0] == QLatin1String("--until-drawn")) {
        bool number = false;
        waitMs = args[1].toInt(&number);
        if (!number || waitMs < 0)
            args.clear();
        else
            args = args.mid(2);
    }
    if (args.size() != 1 || args[0].startsWith(u'-')) {
        std::fprintf(stderr, "usage: velmora-grab-display [--until-drawn MS] FILE.png\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "velmora-grab-display: no screen\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    QImage picture = screen->grabWindow(0).toImage();
    while (!drawn(picture) && clock.elapsed() < waitMs) {
        QThread::msleep(50);
        picture = screen->grabWindow(0).toImage();
    }
    if (!picture.save(args[0], "PNG")) {
        std::fprintf(stderr, "velmora-grab-display: cannot write %s\n", qPrintable(args[0]));
        return 2;
    }
    return drawn(picture) ? 0 : 1;
}
