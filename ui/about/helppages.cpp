/*
 * Finds the bundled help and opens it in the browser: open() asks pageUrl() for the page of the
 * current language, and pageUrl() builds on the folder that folder() picks. The search runs anew
 * on each call, and an empty result passes up the chain until open() logs it and returns false.
 */
#include "ui/about/helppages.h"

#include "core/log.h"
#include "core/translation.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

QString TQHelpPages::folder()
{
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable("VELMORA_HELP_DIR");
    if (!fromEnv.isEmpty())
        candidates << fromEnv;
    const QString bin = QCoreApplication::applicationDirPath();
    candidates << bin + QStringLiteral("/../share/velmora/help") << bin + QStringLiteral("/../../share/velmora/help");
    // The first candidate holding the English page wins, so a VELMORA_HELP_DIR without
    // en/index.html is passed over in favour of the installed folders.
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c + QStringLiteral("/en/index.html")))
            return QDir::cleanPath(c);
    }
    return {};
}

QUrl TQHelpPages::pageUrl(const QString &language)
{
    const QString root = folder();
    if (root.isEmpty())
        return {};
    const QString page = QStringLiteral("%1/%2/index.html").arg(root, language == QLatin1String("ja") ? language
                                                                                                        : QStringLiteral("en"));
    return QFileInfo::exists(page) ? QUrl::fromLocalFile(page) : QUrl();
}

bool TQHelpPages::open()
{
    const QUrl url = pageUrl(TQTranslation::language());
    if (url.isEmpty()) {
        TQLog::error(QStringLiteral("help: no help pages found"));
        return false;
    }
    TQLog::info(QStringLiteral("help: %1").arg(url.toString()));
    return QDesktopServices::openUrl(url);
}
