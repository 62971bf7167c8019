// The headless answers of the start-up, monitor, connection and format
// windows. Nothing here has a window: each logs what would be shown and
// answers as a user closing the window would.
#include "core/frontend.h"

#include "core/log.h"

// Logs the source text, not the user's language that shown() would give.
void TQFrontEnd::startupProblem(const TQText &text) { TQLog::info(QStringLiteral("start-up: %1").arg(text.source())); }

void TQFrontEnd::setProgressMessage(const QString &text)
{
    TQLog::info(QStringLiteral("splash: %1").arg(text));
}

void TQFrontEnd::closeSplash()
{
    TQLog::debug(QStringLiteral("splash closed"));
}

TQWindowAnswer TQFrontEnd::clientSoftStartUp(int &notConfirmThisMessage)
{
    TQLog::info(QStringLiteral("window ClientSoftStartUpWindow: starting as the client software"));
    // Written on every call, so a 1 left in the caller's variable is not taken for a ticked box.
    notConfirmThisMessage = 0;
    return TQWindowAnswer::Ok;
}

// userName is only read for the log; with Cancel the caller keeps the name it passed in.
TQWindowAnswer TQFrontEnd::accountSettingOnFirstStartUp(QString &userName)
{
    TQLog::info(QStringLiteral("window AccountSettingOnFirstStartUpWindow: user name %1 (closed)").arg(userName));
    return TQWindowAnswer::Cancel;
}

// Both references stay untouched, so after Cancel they still hold what the caller put there, not
// an entered network.
TQWindowAnswer TQFrontEnd::networkSettingOnFirstStartUp(QString &, QString &)
{
    TQLog::info(QStringLiteral("window NetworkSettingOnFirstStartUpWindow: no own network given (closed)"));
    return TQWindowAnswer::Cancel;
}

TQWindowAnswer TQFrontEnd::networkProperty(const TQSsidInfo &, QString &)
{
    TQLog::info(QStringLiteral("window NetworkPropertyWindow: no pass phrase given (closed)"));
    return TQWindowAnswer::Cancel;
}

// Writes none of the four outputs. The caller may take a target from them only after Ok, which
// this default never answers.
TQWindowAnswer TQFrontEnd::networkSettingTargetSelection(QString &, QString &, std::shared_ptr<TQSsidInfo> &, TQConnectionMode &)
{
    TQLog::info(QStringLiteral("window NetworkSettingTargetSelectionWindow (closed)"));
    return TQWindowAnswer::Cancel;
}

void TQFrontEnd::mainWindowInitialize()
{
    TQLog::debug(QStringLiteral("main window set up"));
}

void TQFrontEnd::openHelpAndAboutNetwork()
{
    TQLog::info(QStringLiteral("help and AboutNetworkWindow would open"));
}

// Cancel declines the update, so without windows a newer version is only reported in the log.
TQWindowAnswer TQFrontEnd::softwareUpdate(const TQVersionCheckData &)
{
    TQLog::info(QStringLiteral("window SoftwareUpdateWindow: a newer version is available"));
    return TQWindowAnswer::Cancel;
}

void TQFrontEnd::refreshToolBar()
{
    TQLog::debug(QStringLiteral("toolbar refreshed"));
}

void TQFrontEnd::changeConnectButtonCaption(const QString &title, const QString &)
{
    TQLog::debug(QStringLiteral("connect button: %1").arg(title));
}

void TQFrontEnd::changeConnectButtonImage(const QString &imageName)
{
    TQLog::debug(QStringLiteral("connect button image: %1").arg(imageName));
}

double TQFrontEnd::connectButtonTextWidth(const QString &text)
{
    // Full-width characters are about one em wide at 11 points, the others
    // a little over half of it.
    double width = 0;
    // Counts UTF-16 units, with everything from U+2E80 up taken as full width. "接続AB" gives 2 x
    // 11.0 + 2 x 6.2 = 34.4; an empty text gives 0.
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 11.0 : 6.2;
    return width;
}

// The three cut-off calls do nothing here, not even log: the progress state stays in the caller's
// controller, and there is no Cancel button to call back into it.
void TQFrontEnd::cutOffWindowShown(TQConnectCutOffControllerWindowController *)
{
}

void TQFrontEnd::cutOffWindowChanged(TQConnectCutOffControllerWindowController *)
{
}

void TQFrontEnd::cutOffWindowClosed(TQConnectCutOffControllerWindowController *)
{
}

TQWindowAnswer TQFrontEnd::formattingWindow(const std::function<TQWindowAnswer()> &formatJob)
{
    TQLog::info(QStringLiteral("window FormattingWindow: formatting"));
    // The job runs on the calling thread, and the call returns only when it has ended. An empty
    // function is answered with Cancel, because calling an empty std::function throws.
    return formatJob ? formatJob() : TQWindowAnswer::Cancel;
}

TQWindowAnswer TQFrontEnd::freeSpaceConfirmWindow(const TQFreeSpaceFigures &)
{
    return TQWindowAnswer::Cancel;
}

void TQFrontEnd::reloadBox()
{
    TQLog::debug(QStringLiteral("first pane reloads its boxes"));
}

// Logs the request and returns; the caller goes on running afterwards.
void TQFrontEnd::terminateApplication()
{
    TQLog::info(QStringLiteral("application asked to terminate"));
}

// TQClosingFrontEnd does not override this, so when the main thread drops the call, the work is
// still done, on the thread that asked. Work must therefore not rely on a window being open. The
// answer is Ok even when work is empty, and says nothing about whether the work succeeded.
TQWindowAnswer TQFrontEnd::processingWindow(const std::function<void()> &work)
{
    TQLog::debug(QStringLiteral("window ProcessingWindow"));
    if (work)
        work();
    return TQWindowAnswer::Ok;
}
