// The settle rule, tick by tick: a changed picture is kept once it has stayed the same for the
// set number of further ticks.
#include "capture/SettleRule.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// One tick: 'u' unchanged from the kept picture; 'n' a new picture (changed, unlike the one
// waiting); 's' changed but the same as the one waiting. Verdicts: 'd' drop, 'w' wait, 'k' keep,
// 'K' keep because the wait ran out.
std::string Verdicts(int ticks, const std::string &screen) {
    SettleRule rule(ticks);
    std::string verdicts;
    for (char tick : screen) {
        switch (rule.Next(tick != 'u', tick == 's')) {
        case SettleRule::Verdict::Drop:
            verdicts += 'd';
            break;
        case SettleRule::Verdict::Wait:
            verdicts += 'w';
            break;
        case SettleRule::Verdict::Keep:
            verdicts += rule.NeverSettles() ? 'K' : 'k';
            break;
        }
    }
    return verdicts;
}

TEST(SettleRule, Table) {
    struct Case {
        const char *name;
        int ticks;
        const char *screen;
        const char *verdicts;
    };
    const Case cases[] = {
        {"a still screen keeps nothing", 3, "uuuu", "dddd"},
        {"a slide that appears is kept after three unchanged ticks", 3, "nsssu", "wwwkd"},
        {"a slide built in three steps is kept once, finished", 3, "nsnsnsss", "wwwwwwwk"},
        {"a screen that never stops changing keeps its latest picture every ten ticks", 3,
         "nnnnnnnnnnnnnnnnnnnnnn", "wwwwwwwwwKwwwwwwwwwKww"},
        {"a longer count waits three times as many ticks", 5, "nnnnnnnnnnnnnnnn",
         "wwwwwwwwwwwwwwKw"},
        {"unchanged ticks before the bound still settle", 3, "nnnnnnnsss", "wwwwwwwwwk"},
        {"a slide that settles after a kept unsettled one is kept settled", 3, "nnnnnnnnnnnsss",
         "wwwwwwwwwKwwwk"},
        {"a slide that builds up for long is kept midway and again finished", 1, "nnnnnnnnnnns",
         "wwwwwwwwwKwk"},
        {"back to the kept picture: nothing waits any more", 3, "nsunsss", "wwdwwwk"},
        {"after a keep the next change waits again", 1, "nsnsss", "wkwkwk"},
        {"0 ticks keeps every change at once", 0, "nnsu", "kkkd"},
        {"a same-as-waiting flag with nothing waiting starts the wait", 2, "sss", "wwk"},
        {"a negative count is taken as 0", -5, "n", "k"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Verdicts(c.ticks, c.screen), c.verdicts) << c.name;
}

TEST(SettleRule, WaitingTellsWhetherARunEndingNowHasAPictureToKeep) {
    SettleRule rule(3);
    EXPECT_FALSE(rule.Waiting());
    rule.Next(true, false);
    EXPECT_TRUE(rule.Waiting());
    rule.Next(false, false);
    EXPECT_FALSE(rule.Waiting());
    rule.Next(true, false);
    rule.Reset();
    EXPECT_FALSE(rule.Waiting());
    // A count lowered while a picture waits applies at the next tick.
    rule.Next(true, false);
    rule.Next(true, true);
    rule.SetTicks(1);
    EXPECT_EQ(rule.Next(true, true), SettleRule::Verdict::Keep);
}

TEST(SettleRule, NeverSettlesLastsFromAnUnsettledKeepUntilTheScreenSettlesOrGoesBack) {
    const auto unsettled = [] {
        SettleRule rule(1);
        while (!rule.NeverSettles())
            rule.Next(true, false);
        return rule;
    };
    SettleRule rule = unsettled();
    rule.Next(true, false); // waiting again, still unsettled
    EXPECT_TRUE(rule.NeverSettles());
    EXPECT_EQ(rule.Next(true, true), SettleRule::Verdict::Keep);
    EXPECT_FALSE(rule.NeverSettles());
    rule = unsettled();
    rule.Next(false, false);
    EXPECT_FALSE(rule.NeverSettles());
    rule = unsettled();
    rule.Reset();
    EXPECT_FALSE(rule.NeverSettles());
}

} // namespace
