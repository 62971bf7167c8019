#pragma once

#include "core/tasks.h"

#include <QString>
#include <functional>

class QObject;

// The menu commands that the device's disk and velmorad carry out, for the
// windows to call without waiting: each does its work on the run's task
// pool (core/tasks.h) and hands its answer to done on the window thread,
// while guard lives. What goes wrong is told to the user by the layer that
// met it (an alert from any thread), as when the command ran in place.
namespace TQDeviceCommands {

// A new box: its folder at the top of the device's disk and its entry in
// the catalogue (TQBoxManager::createBox, which refuses a name a box cannot
// carry). The box bars follow the catalogue's notice. made: the box is
// there and the catalogue saved; false also without a device.
TQTask createBox(QObject *guard, const QString &name, bool publish, std::function<void(bool made)> done);

// "Remove the device and quit": velmorad is asked to eject the device
// (TQApp::ejectDevice, which may take minutes on a busy disk), then the
// user is told how it went (TQApp::ejectAnswered) on the window thread.
// mayEnd: the run may end (the device may be removed, or there was none
// of ours to eject).
TQTask ejectDevice(QObject *guard, std::function<void(bool mayEnd)> done);

} // namespace TQDeviceCommands
