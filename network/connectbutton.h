#pragma once

#include "core/kinds.h"

#include <QString>
#include <functional>

// What the connection button shows while a network change runs: a caption
// and an animation of numbered images. Pure values, so the user interface
// only draws them.
class TQConnectButton
{
public:
    static constexpr double CaptionWidth = 140.0; // points, system font at 11 points

    // The caption and the image series of a target mode (the easy
    // network, the own network, another network); false for offline,
    // which shows nothing new.
    static bool appearance(TQConnectionMode connectionMode, const QString &ssid, QString &caption, QString &series);

    // The button title for a caption: three ideographic spaces and the
    // caption, cut to fit the width with "..." appended when too wide.
    static QString fittedTitle(const QString &caption, const std::function<double(const QString &)> &width);

    // The counter runs 1, 2, ..., 20 and then 1 again.
    static int nextCounter(int counter) { return counter % 20 + 1; }
    // 0 for an odd counter, half of it for an even one.
    static int frameNumber(int counter) { return counter % 2 ? 0 : counter / 2; }
    // "%@%02d" of the series and the counter's frame.
    static QString imageName(const QString &series, int counter);
};
