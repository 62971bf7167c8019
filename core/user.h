#pragma once

#include <QString>

// This computer's user account as the settings hand it out.
struct TQUser
{
    QString userId;
    QString userName;
    QString password;
    int colorIndex = 0; // tab colour
    bool checked = false;
};
