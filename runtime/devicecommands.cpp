/*
 * Runs two slow device operations as background tasks: the first function given to TQTasks::run
 * does the work, and its result goes to the second, which calls done when there is one.
 */
#include "runtime/devicecommands.h"

#include "boxes/boxmanager.h"
#include "core/globaldata.h"
#include "runtime/app.h"

TQTask TQDeviceCommands::createBox(QObject *guard, const QString &name, bool publish, std::function<void(bool made)> done)
{
    return TQTasks::run(
        guard,
        [name, publish] {
            if (!TQGlobalData::sharedManager()->deviceInfo())
                return false;
            return TQBoxManager::sharedManager()->createBox(name, publish);
        },
        [done = std::move(done)](bool made) {
            if (done)
                done(made);
        });
}

TQTask TQDeviceCommands::ejectDevice(QObject *guard, std::function<void(bool mayEnd)> done)
{
    return TQTasks::run(guard, [] { return TQApp::ejectDevice(); }, [done = std::move(done)](const TQApp::EjectResult &result) {
        // Runs even without a done, since it is what tells the user the outcome.
        const bool mayEnd = TQApp::ejectAnswered(result);
        if (done)
            done(mayEnd);
    });
}
