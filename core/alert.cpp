#include "core/alert.h"

#include "core/frontendcall.h"

TQAlertAnswer TQAlert::information(const TQText &title, const TQText &message, const TQText &defaultButton,
                         const TQText &alternateButton, const TQText &otherButton,
                         const TQText &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Informational, title, message, defaultButton,
                           alternateButton, otherButton, informativeText);
}

TQAlertAnswer TQAlert::question(const TQText &title, const TQText &message, const TQText &defaultButton,
                      const TQText &alternateButton, const TQText &otherButton,
                      const TQText &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Warning, title, message, defaultButton, alternateButton,
                           otherButton, informativeText);
}

TQAlertAnswer TQAlert::error(const TQText &title, const TQText &message, const TQText &defaultButton,
                   const TQText &alternateButton, const TQText &otherButton,
                   const TQText &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Critical, title, message, defaultButton, alternateButton,
                           otherButton, informativeText);
}

TQAlertAnswer TQAlert::alert(int style, const TQText &title, const TQText &message,
                   const TQText &defaultButton, const TQText &alternateButton,
                   const TQText &otherButton, const TQText &informativeText)
{
    const TQAlertRequest request{style, title, message, defaultButton, alternateButton, otherButton,
                                 informativeText};
    return onFrontEnd([&](TQFrontEnd *f) { return f->alert(request); });
}

TQAlertAnswer TQAlert::ask(const TQAlertRequest &request)
{
    return onFrontEnd([&](TQFrontEnd *f) { return f->alert(request); });
}
