/*
 * Checks the conversion between QDateTime and the 64-bit file time in TQMisc, in both directions,
 * including other zones and fractions of a second.
 */
#include "core/misc.h"

#include <gtest/gtest.h>

namespace {

struct TimeCase
{
    qint64 seconds;      // since 1970-01-01 UTC
    quint64 fileTime;
};

class WinFileTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(WinFileTime, ConvertsBothWaysIgnoringTheLocalZone)
{
    const TimeCase c = GetParam();
    const QDateTime date = QDateTime::fromSecsSinceEpoch(c.seconds, Qt::UTC);
    EXPECT_EQ(TQMisc::toWinFileTime(date), c.fileTime);
    EXPECT_EQ(TQMisc::fromWinFileTime(c.fileTime).toSecsSinceEpoch(), c.seconds);
    // The same instant in another zone is the same file time.
    EXPECT_EQ(TQMisc::toWinFileTime(date.toOffsetFromUtc(-5 * 3600)), c.fileTime);
}

// The expected values grow by 10,000,000 ticks a second from the value for second 0: 946684800 *
// 10,000,000 + 116445060000000000 = 125911908000000000.
INSTANTIATE_TEST_SUITE_P(Instants, WinFileTime,
                         ::testing::Values(TimeCase{0, 116445060000000000ULL},
                                           TimeCase{946684800, 125911908000000000ULL},
                                           TimeCase{1700000000, 133445060000000000ULL}));

TEST(WinFileTimeFraction, DropsTheFractionOfASecond)
{
    // 4999999 ticks are just under half a second and do not show in the whole seconds.
    EXPECT_EQ(TQMisc::fromWinFileTime(125911908004999999ULL).toSecsSinceEpoch(), 946684800);
    // 500 ms become 5,000,000 ticks, so this direction keeps the fraction.
    const QDateTime withMillis = QDateTime::fromMSecsSinceEpoch(946684800500LL, Qt::UTC);
    EXPECT_EQ(TQMisc::toWinFileTime(withMillis), 125911908005000000ULL);
}

} // namespace
