#pragma once

#include <functional>
#include <memory>

class QApplication;
class TQLifecycle;
class TQMainWindowController;
class TQQtFrontEnd;
class TQSplashWindowController;

// One run of the application with windows, through the same lifecycle as
// `velmora --headless` (runtime/lifecycle.h): the catalogue for the locale,
// the splash window while the start-up runs on its own thread, the main
// window once it has finished, and the orderly end when the user quits,
// the device monitor ends the run, or SIGINT/SIGTERM or quit() ask for it.
class TQWindowApplication
{
public:
    // Makes the front end the run uses; the windows' own by default, a
    // caller's variant of it (answers given beforehand) otherwise.
    using FrontEndFactory =
        std::function<std::unique_ptr<TQQtFrontEnd>(TQMainWindowController *, TQSplashWindowController *)>;

    explicit TQWindowApplication(QApplication &app, const FrontEndFactory &makeFrontEnd = {});
    ~TQWindowApplication();

    // Runs until the end; the exit status (0 after a start-up that
    // completed, 1 when the start-up failed or the run could not be set up).
    int exec();
    // Asks the run to end in order (from any thread).
    void quit();

    TQLifecycle &lifecycle() { return *m_lifecycle; }
    TQMainWindowController &mainWindow() { return *m_mainWindow; }
    TQSplashWindowController &splash() { return *m_splash; }

private:
    void started(bool ok);

    std::unique_ptr<TQMainWindowController> m_mainWindow;
    std::unique_ptr<TQSplashWindowController> m_splash;
    std::unique_ptr<TQQtFrontEnd> m_frontEnd;
    std::unique_ptr<TQLifecycle> m_lifecycle;
};
