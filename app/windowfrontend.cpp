/*
 * Puts the command line's answers ahead of the start-up windows: each override asks m_options
 * first and returns Ok when that yields true. On false the TQQtFrontEnd version runs with the same
 * reference arguments, and its answer is returned unchanged.
 */
#include "app/windowfrontend.h"

// Keeps its own copy of options, so the caller's object need not outlive this one.
TQAppWindowFrontEnd::TQAppWindowFrontEnd(const TQAppOptions &options, TQMainWindowController *mainWindow,
                                         TQSplashWindowController *splash)
    : TQQtFrontEnd(mainWindow, splash), m_options(options)
{
}

TQWindowAnswer TQAppWindowFrontEnd::clientSoftStartUp(int &notConfirmThisMessage)
{
    return m_options.answerClientNotice(notConfirmThisMessage)
               ? TQWindowAnswer::Ok
               : TQQtFrontEnd::clientSoftStartUp(notConfirmThisMessage);
}

TQWindowAnswer TQAppWindowFrontEnd::accountSettingOnFirstStartUp(QString &userName)
{
    return m_options.answerAccount(userName) ? TQWindowAnswer::Ok : TQQtFrontEnd::accountSettingOnFirstStartUp(userName);
}

TQWindowAnswer TQAppWindowFrontEnd::networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword)
{
    return m_options.answerOwnNetwork(mynetSsid, mynetPassword)
               ? TQWindowAnswer::Ok
               : TQQtFrontEnd::networkSettingOnFirstStartUp(mynetSsid, mynetPassword);
}
