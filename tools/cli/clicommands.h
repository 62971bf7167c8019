#pragma once

#include "tools/cli/cliargs.h"

#include <QString>
#include <QStringList>
#include <optional>

// One command of velmora-cli: its name, its options, its help text and
// what it does with its parsed arguments.
struct TQCliCommand
{
    const char *name;
    QStringList flags;
    QStringList values;
    const char *usage; // the synopsis line
    const char *help;  // what it does, and its options
    int (*run)(const TQCliArgs &args);
    const char *example; // one command line that shows it at work
};

namespace TQCliCommands {

const QList<TQCliCommand> &all();

int serve(const TQCliArgs &args);
int members(const TQCliArgs &args);
int ls(const TQCliArgs &args);
int get(const TQCliArgs &args);
int put(const TQCliArgs &args);
int cp(const TQCliArgs &args);
int rm(const TQCliArgs &args);
int mv(const TQCliArgs &args);
int mkdir(const TQCliArgs &args);
int ln(const TQCliArgs &args);
int find(const TQCliArgs &args);
// find --all: every member named at once.
int findAll(const TQCliArgs &args);
int info(const TQCliArgs &args);
int df(const TQCliArgs &args);
int chat(const TQCliArgs &args);
int multicast(const TQCliArgs &args);
int messages(const TQCliArgs &args);
int boxes(const TQCliArgs &args);

// The addresses of the members the device at ADDRESS[:PORT] knows of, in
// the order they answered; none when it is no such address.
std::optional<QStringList> membersOfDevice(const QString &device);

// The drive folder standing for the device's volume, with its catalogue.
void openDrive(const QString &drive);
// Why a name cannot be a box's; empty when it can.
QString boxNameProblem(const QString &name);
bool publishBox(const QString &name, QString &error);

} // namespace TQCliCommands
