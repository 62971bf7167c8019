#pragma once

#include "core/frontend.h"

#include <QLocale>
#include <QString>

// The catalogue every front end speaks (the windows, velmora --headless,
// velmora-cli): the Japanese source texts for a
// Japanese locale, the English catalogue for every other one (a user whose
// language we do not ship reads English rather than a script they may not
// read).
class TQTranslation
{
public:
    // Installs the catalogue for the locale; true when one was loaded
    // (false for Japanese, which needs none).
    static bool install(const QLocale &locale = QLocale());
    static void remove();
    // The language now shown ("ja" or "en").
    static QString language();
    // A text the core hands over (alert, progress, mode name), in the
    // language shown.
    static QString core(const QString &text);
    // An alert's texts and buttons in the language shown.
    static TQAlertRequest alert(const TQAlertRequest &request);
};
