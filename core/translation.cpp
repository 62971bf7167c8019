#include "core/translation.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>
#include <memory>

namespace {
std::unique_ptr<QTranslator> &translator()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}
} // namespace

bool TQTranslation::install(const QLocale &locale)
{
    // Without an application object there is nothing to install into (a
    // library call from a test, say): the source texts stay.
    if (!QCoreApplication::instance())
        return false;
    // Dropping the old translator first makes a Japanese locale or a failed load end in the source
    // texts, and a second install never stacks two.
    remove();
    if (locale.language() == QLocale::Japanese)
        return false;
    auto t = std::make_unique<QTranslator>();
    if (!t->load(QStringLiteral(":/i18n/velmora_en.qm")))
        return false;
    QCoreApplication::installTranslator(t.get());
    // The move leaves the object at the address just registered, so the application's pointer
    // stays valid.
    translator() = std::move(t);
    return true;
}

void TQTranslation::remove()
{
    if (translator()) {
        QCoreApplication::removeTranslator(translator().get());
        translator().reset();
    }
}

QString TQTranslation::language()
{
    return translator() ? QStringLiteral("en") : QStringLiteral("ja");
}

QString TQTranslation::core(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString whole = QCoreApplication::translate("core", text.toUtf8().constData());
    if (whole != text || !text.contains(u'\n'))
        return whole;
    // A message followed by what it is about (a member's address, a name)
    // on lines of their own: each line that the catalogue knows, translated.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = QCoreApplication::translate("core", line.toUtf8().constData());
    return lines.join(u'\n');
}

TQAlertRequest TQTranslation::alert(const TQAlertRequest &request)
{
    TQAlertRequest r = request;
    r.title = TQText::data(r.title.shown());
    r.message = TQText::data(r.message.shown());
    r.informativeText = TQText::data(r.informativeText.shown());
    r.defaultButton = TQText::data(r.defaultButton.shown());
    r.alternateButton = TQText::data(r.alternateButton.shown());
    r.otherButton = TQText::data(r.otherButton.shown());
    return r;
}
