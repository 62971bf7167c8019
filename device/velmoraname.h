#pragma once

#include <QString>

// The device's product name and firmware version.
class TQVelmoraName
{
public:
    QString name;
    QString version;
};
