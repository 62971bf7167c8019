#include "ui/frontend/windowapplication.h"

#include "core/globaldata.h"
#include "core/log.h"
#include "runtime/lifecycle.h"
#include "ui/controls/fileicons.h"
#include "ui/controls/images.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/badgetray.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QScreen>

TQWindowApplication::TQWindowApplication(QApplication &, const FrontEndFactory &makeFrontEnd)
{
    TQTranslation::install();
    TQFileIcons::installFallbackTheme();
    QApplication::setWindowIcon(TQImages::icon(QStringLiteral("velmora")));
    // The main window's close box quits through the lifecycle, not through
    // the last window going away.
    QApplication::setQuitOnLastWindowClosed(false);
    m_mainWindow = std::make_unique<TQMainWindowController>();
    new TQBadgeTray(m_mainWindow.get()); // goes with the main window
    m_splash = std::make_unique<TQSplashWindowController>();
    m_frontEnd = makeFrontEnd ? makeFrontEnd(m_mainWindow.get(), m_splash.get())
                              : std::make_unique<TQQtFrontEnd>(m_mainWindow.get(), m_splash.get());
    m_lifecycle = std::make_unique<TQLifecycle>(m_frontEnd.get());
    m_mainWindow->setAppCore(&m_lifecycle->core());
    m_mainWindow->setTerminate([this] { quit(); });
    m_frontEnd->setTerminate([this] { quit(); });
    QObject::connect(m_lifecycle.get(), &TQLifecycle::started, m_mainWindow.get(), [this](bool ok) { started(ok); });
    QObject::connect(m_lifecycle.get(), &TQLifecycle::finishing, m_mainWindow.get(),
                     [this] { m_frontEnd->closeCutOffWindows(); });
}

TQWindowApplication::~TQWindowApplication()
{
    // The lifecycle goes first (it may still join a start-up thread that
    // calls the front end); then the front end, then the windows it shows.
    m_lifecycle.reset();
    m_frontEnd.reset();
    m_splash.reset();
    m_mainWindow.reset();
}

void TQWindowApplication::quit()
{
    m_lifecycle->requestFinish();
}

void TQWindowApplication::started(bool ok)
{
    if (!ok)
        return; // the lifecycle ends the run
    TQGlobalData::sharedManager()->setInitialized(true);
    m_mainWindow->validateAll();
}

int TQWindowApplication::exec()
{
    QString error;
    if (!m_lifecycle->setUp(&error)) {
        TQLog::error(error);
        return 1;
    }
    m_splash->adjustSize();
    if (QScreen *screen = QApplication::primaryScreen())
        m_splash->move(screen->availableGeometry().center() - m_splash->rect().center());
    m_splash->show();

    const int status = m_lifecycle->run();
    // The core is gone with the run: nothing in the windows may reach it.
    m_mainWindow->setAppCore(nullptr);
    m_mainWindow->hide();
    m_splash->hide();
    TQLog::info(status == 0 ? QStringLiteral("ended") : QStringLiteral("ended without start-up"));
    return status;
}
