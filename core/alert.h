#pragma once

#include "core/frontend.h"

// Modal alerts that may be asked for from any thread. The alert itself is
// shown by the front end; a background caller waits for the answer.
// Each answers the button that closed the alert. An empty button title
// means no such button (an empty default title gives "OK"). The
// informative text is shown as it is: percent signs in it are never
// formatted again.
class TQAlert
{
public:
    static TQAlertAnswer information(const TQText &title, const TQText &message,
                           const TQText &defaultButton = {}, const TQText &alternateButton = {},
                           const TQText &otherButton = {}, const TQText &informativeText = {});
    static TQAlertAnswer question(const TQText &title, const TQText &message,
                        const TQText &defaultButton = {}, const TQText &alternateButton = {},
                        const TQText &otherButton = {}, const TQText &informativeText = {});
    static TQAlertAnswer error(const TQText &title, const TQText &message,
                     const TQText &defaultButton = {}, const TQText &alternateButton = {},
                     const TQText &otherButton = {}, const TQText &informativeText = {});

    // The alert as asked, with the role of each button.
    static TQAlertAnswer ask(const TQAlertRequest &request);

    // style: 0 warning, 1 informational, 2 critical.
    TQAlertAnswer alert(int style, const TQText &title, const TQText &message, const TQText &defaultButton,
              const TQText &alternateButton, const TQText &otherButton,
              const TQText &informativeText);
};
