#include "network/connectbutton.h"

bool TQConnectButton::appearance(TQConnectionMode connectionMode, const QString &ssid, QString &caption, QString &series)
{
    switch (connectionMode) {
    case TQConnectionMode::EasyConnection:
        caption = QT_TRANSLATE_NOOP("core", "かんたん接続");
        series = QStringLiteral("easy_child_");
        return true;
    case TQConnectionMode::OwnNetwork:
        caption = ssid;
        series = QStringLiteral("mynet_parent_");
        return true;
    case TQConnectionMode::OtherNetwork:
        caption = ssid;
        series = QStringLiteral("mynet_child_");
        return true;
    default:
        return false;
    }
}

QString TQConnectButton::fittedTitle(const QString &caption, const std::function<double(const QString &)> &width)
{
    QString text = QStringLiteral("　　　") + caption;
    if (width(text) <= CaptionWidth)
        return text;
    const QString ellipsis = QStringLiteral("...");
    // The bare text is already too wide, so one character goes before the dots are tried.
    text.chop(1);
    while (!text.isEmpty() && width(text + ellipsis) > CaptionWidth)
        text.chop(1);
    if (text.isEmpty())
        return QString();
    return text + ellipsis;
}

QString TQConnectButton::imageName(const QString &series, int counter)
{
    // Counters 1, 2, 3, 4 give frames 00, 01, 00, 02.
    return series + QStringLiteral("%1").arg(frameNumber(counter), 2, 10, QLatin1Char('0'));
}
