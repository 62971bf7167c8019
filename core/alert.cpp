#include "core/alert.h"

#include "core/frontendcall.h"

TQAlertAnswer TQAlert::information(const QString &title, const QString &message, const QString &defaultButton,
                         const QString &alternateButton, const QString &otherButton,
                         const QString &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Informational, title, message, defaultButton,
                           alternateButton, otherButton, informativeText);
}

TQAlertAnswer TQAlert::question(const QString &title, const QString &message, const QString &defaultButton,
                      const QString &alternateButton, const QString &otherButton,
                      const QString &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Warning, title, message, defaultButton, alternateButton,
                           otherButton, informativeText);
}

TQAlertAnswer TQAlert::error(const QString &title, const QString &message, const QString &defaultButton,
                   const QString &alternateButton, const QString &otherButton,
                   const QString &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Critical, title, message, defaultButton, alternateButton,
                           otherButton, informativeText);
}

TQAlertAnswer TQAlert::alert(int style, const QString &title, const QString &message,
                   const QString &defaultButton, const QString &alternateButton,
                   const QString &otherButton, const QString &informativeText)
{
    const TQAlertRequest request{style, title, message, defaultButton, alternateButton, otherButton,
                                 informativeText};
    return onFrontEnd([&](TQFrontEnd *f) { return f->alert(request); });
}

TQAlertAnswer TQAlert::ask(const TQAlertRequest &request)
{
    return onFrontEnd([&](TQFrontEnd *f) { return f->alert(request); });
}
