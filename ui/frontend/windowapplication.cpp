#include "ui/frontend/windowapplication.h"

#include "core/credentials.h"
#include "core/frontend.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/store.h"
#include "runtime/app.h"
#include "ui/controls/images.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QScreen>
#include <atomic>
#include <memory>
#include <thread>

struct TQWindowApplication::Run
{
    QApplication &app;
    std::unique_ptr<TQMainWindowController> mainWindow;
    std::unique_ptr<TQSplashWindowController> splash;
    std::unique_ptr<TQQtFrontEnd> frontEnd;
    std::unique_ptr<TQApp> core;
    std::thread startup;
    std::atomic<bool> startupOk{false};
    bool startupDone = false;
    bool quitting = false;

    explicit Run(QApplication &a) : app(a) {}
};

TQWindowApplication::TQWindowApplication(QApplication &app) : d(new Run(app))
{
    TQTranslation::install();
    QApplication::setWindowIcon(TQImages::icon(QStringLiteral("velmora")));
    QApplication::setQuitOnLastWindowClosed(false);
    d->mainWindow = std::make_unique<TQMainWindowController>();
    d->splash = std::make_unique<TQSplashWindowController>();
    d->frontEnd = std::make_unique<TQQtFrontEnd>(d->mainWindow.get(), d->splash.get());
    d->core = std::make_unique<TQApp>();
    d->mainWindow->setAppCore(d->core.get());
    d->mainWindow->setTerminate([this] { quit(); });
    d->frontEnd->setTerminate([this] { quit(); });
}

TQWindowApplication::~TQWindowApplication()
{
    delete d;
}

void TQWindowApplication::quit()
{
    if (d->quitting)
        return;
    d->quitting = true;
    d->core->finish();
    if (d->startupDone)
        d->app.quit();
    // Otherwise the start-up thread ends at its next pause and reports.
}

int TQWindowApplication::exec()
{
    TQFrontEnd::setInstance(d->frontEnd.get());
    TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
    d->splash->adjustSize();
    if (QScreen *screen = QApplication::primaryScreen())
        d->splash->move(screen->availableGeometry().center() - d->splash->rect().center());
    d->splash->show();

    d->startup = std::thread([this] {
        const bool ok = d->core->initialize();
        d->startupOk = ok;
        QMetaObject::invokeMethod(&d->app, [this, ok] {
            d->startupDone = true;
            if (!ok || d->quitting) {
                d->app.quit();
                return;
            }
            TQGlobalData::sharedManager()->setInitialized(true);
            d->mainWindow->validateAll();
        }, Qt::QueuedConnection);
    });

    d->app.exec();
    d->startup.join();
    d->core->finish();
    d->mainWindow->hide();
    d->splash->hide();
    TQGlobalData::sharedManager()->explorerViewArray().clear();
    d->core.reset();
    if (auto store = TQGlobalData::sharedManager()->managedObjectContext())
        store->save();
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
    TQCredentials::shutdown();
    TQFrontEnd::setInstance(nullptr);
    TQLog::info(d->startupOk ? QStringLiteral("ended") : QStringLiteral("ended without start-up"));
    return d->startupOk ? 0 : 1;
}
