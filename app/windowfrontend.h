#pragma once

#include "app/options.h"
#include "ui/frontend/qtfrontend.h"

// The windows' front end as velmora runs it: the first-start questions the
// command line has answered already (--user-name, --mynet-ssid with
// --mynet-password-file, --no-client-notice) are not asked again in a
// window, as `velmora --headless` does not ask them; every other call is
// the windows' own.
class TQAppWindowFrontEnd : public TQQtFrontEnd
{
public:
    TQAppWindowFrontEnd(const TQAppOptions &options, TQMainWindowController *mainWindow,
                        TQSplashWindowController *splash);

    TQWindowAnswer clientSoftStartUp(int &notConfirmThisMessage) override;
    TQWindowAnswer accountSettingOnFirstStartUp(QString &userName) override;
    TQWindowAnswer networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword) override;

private:
    TQAppOptions m_options;
};
