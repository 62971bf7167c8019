#include "app/windowfrontend.h"

TQAppWindowFrontEnd::TQAppWindowFrontEnd(const TQAppOptions &options, TQMainWindowController *mainWindow,
                                         TQSplashWindowController *splash)
    : TQQtFrontEnd(mainWindow, splash), m_options(options)
{
}

int TQAppWindowFrontEnd::clientSoftStartUp(int &notConfirmThisMessage)
{
    return m_options.answerClientNotice(notConfirmThisMessage) ? 0 : TQQtFrontEnd::clientSoftStartUp(notConfirmThisMessage);
}

int TQAppWindowFrontEnd::accountSettingOnFirstStartUp(QString &userName)
{
    return m_options.answerAccount(userName) ? 0 : TQQtFrontEnd::accountSettingOnFirstStartUp(userName);
}

int TQAppWindowFrontEnd::networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword)
{
    return m_options.answerOwnNetwork(mynetSsid, mynetPassword)
               ? 0
               : TQQtFrontEnd::networkSettingOnFirstStartUp(mynetSsid, mynetPassword);
}
