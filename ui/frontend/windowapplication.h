#pragma once

#include <functional>

class QApplication;

// One run of the application with windows: the catalogue for the locale,
// the splash window while the start-up runs on its own thread, the main
// window once it has finished, and the orderly end when the user quits,
// the device monitor ends the run, or quit() is called (a signal).
class TQWindowApplication
{
public:
    explicit TQWindowApplication(QApplication &app);
    ~TQWindowApplication();

    // Runs until the end; the exit status (0 after a start-up that
    // completed, 1 when the start-up failed).
    int exec();
    // Asks the run to end in order (from the main thread).
    void quit();

private:
    struct Run;
    Run *d;
};
