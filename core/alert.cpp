#include "core/alert.h"

#include "core/mainthread.h"

int TQAlert::information(const QString &title, const QString &message, const QString &defaultButton,
                         const QString &alternateButton, const QString &otherButton,
                         const QString &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Informational, title, message, defaultButton,
                           alternateButton, otherButton, informativeText);
}

int TQAlert::question(const QString &title, const QString &message, const QString &defaultButton,
                      const QString &alternateButton, const QString &otherButton,
                      const QString &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Warning, title, message, defaultButton, alternateButton,
                           otherButton, informativeText);
}

int TQAlert::error(const QString &title, const QString &message, const QString &defaultButton,
                   const QString &alternateButton, const QString &otherButton,
                   const QString &informativeText)
{
    return TQAlert().alert(TQAlertRequest::Critical, title, message, defaultButton, alternateButton,
                           otherButton, informativeText);
}

int TQAlert::alert(int style, const QString &title, const QString &message,
                   const QString &defaultButton, const QString &alternateButton,
                   const QString &otherButton, const QString &informativeText)
{
    const TQAlertRequest request{style, title, message, defaultButton, alternateButton, otherButton,
                                 informativeText};
    TQFrontEnd *frontEnd = TQFrontEnd::instance();
    int answer = 1;
    if (frontEnd->needsMainThread())
        TQMainThread::run([&] { answer = frontEnd->alert(request); });
    else
        answer = frontEnd->alert(request);
    return answer;
}
