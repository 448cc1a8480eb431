#pragma once

// Decides, tick by tick, when a changed picture of a continuous run is kept while the run waits
// for pictures to settle: a picture that differs from the last kept one is kept only once the
// screen has shown it unchanged for a number of further ticks, so a slide that builds up or
// fades in is kept once, finished. "Changed" and "unchanged" are the run's near-duplicate test.
// A screen that never settles (a clock or a face cam left unignored, noise) would otherwise keep
// nothing for the whole run: after a bounded wait the latest picture is kept all the same.
class SettleRule {
public:
    enum class Verdict {
        Drop, // no different from the last kept picture: nothing is waiting any more
        Wait, // changed, but not settled yet: this picture is the one waiting
        Keep, // changed and settled: keep this picture
    };

    // ticks: how many ticks after the first a changed picture must stay the same; 0 keeps every
    // changed picture at once.
    explicit SettleRule(int ticks) { SetTicks(ticks); }
    // A new count applies from the next tick on; a picture waiting keeps its ticks so far.
    void SetTicks(int ticks) { ticks_ = ticks < 0 ? 0 : ticks; }

    // How many ticks a changed picture waits at most before it is kept unsettled: long enough
    // for a slide's build-up, short enough that a slide shown for a while is not lost.
    int MaxWaitTicks() const { return ticks_ * 3 > 10 ? ticks_ * 3 : 10; }

    // One tick. changedFromKept: the picture differs from the last kept one. sameAsWaiting: it
    // is alike the previous tick's picture that is waiting (ignored when none waits).
    Verdict Next(bool changedFromKept, bool sameAsWaiting);

    // A changed picture that has not settled yet waits; the run that ends keeps it.
    bool Waiting() const { return waiting_; }
    // The last picture was kept because the wait ran out, and no picture has settled (or the
    // screen gone back to the kept one) since: the user should ignore what keeps changing.
    bool NeverSettles() const { return neverSettles_; }
    void Reset();

private:
    int ticks_ = 0;
    bool waiting_ = false;
    int unchangedTicks_ = 0;
    int waitedTicks_ = 0;
    bool neverSettles_ = false;
};
