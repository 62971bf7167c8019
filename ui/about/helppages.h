#pragma once

#include <QString>
#include <QUrl>

// The bundled HTML help, one page per language, opened in the browser.
// Looked for where the package installs it (share/velmora/help beside the
// program's bin folder) and, for a build tree, where the build copies it;
// VELMORA_HELP_DIR names another folder.
class TQHelpPages
{
public:
    // The folder that holds ja/ and en/; empty when none is found.
    static QString folder();
    // The page in the language shown ("ja" or "en"); empty when missing.
    static QUrl pageUrl(const QString &language);
    // Opens the page of the language shown; false when there is none or
    // no browser took it.
    static bool open();
};
