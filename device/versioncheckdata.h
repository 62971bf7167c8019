#pragma once

#include <QString>

// The answer of the software update check.
class TQVersionCheckData
{
public:
    QString softwareName;  // set by the caller: the software's display name
    QString latestVersion; // "versionname"
    QString versionCode;   // "versioncode"
    QString updateUrl;     // "url"
    QString updateTime;    // "updatetime"
};
