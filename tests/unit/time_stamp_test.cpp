/*
 * Checks the three names made from a capture's time against fixed local times, among them
 * midnight, a leap day and the last millisecond of a year.
 */
#include "capture/TimeStamp.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(TimeStamp, NamesFromLocalTime) {
    struct Case {
        QDateTime time;
        const char *stamp, *day, *run;
    } cases[] = {
        {{{2025, 7, 13}, {14, 23, 5, 45}}, "20250713_142305_045", "20250713", "20250713_1423"},
        {{{2026, 1, 1}, {0, 0, 0, 0}}, "20260101_000000_000", "20260101", "20260101_0000"},
        {{{1999, 12, 31}, {23, 59, 59, 999}}, "19991231_235959_999", "19991231", "19991231_2359"},
        {{{2024, 2, 29}, {12, 1, 2, 300}}, "20240229_120102_300", "20240229", "20240229_1201"},
    };
    // Digits and the 24-hour clock whatever the user's locale says.
    const QLocale previous;
    // This locale has its own digits, so a name formatted through the default locale would not
    // match.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    for (const auto &c : cases) {
        EXPECT_EQ(CaptureTimeStamp(c.time), c.stamp);
        EXPECT_EQ(DayFolderName(c.time), c.day);
        EXPECT_EQ(RunFolderName(c.time), c.run);
    }
    // Later tests in the process share the default; EXPECT never returns early, so this line is
    // reached.
    QLocale::setDefault(previous);
}

} // namespace
