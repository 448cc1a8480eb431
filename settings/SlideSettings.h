#pragma once

#include <QList>
#include <QRect>
#include <QString>

class TIniFile;

// The slide-saving options, kept in a section of their own beside the frame's settings, read and
// written by the same rules. A key is written only when it differs from its default or the file
// already holds it, so a copy that never touches these options keeps its settings file as it was.
struct SlideSettings {
    // Parts of the frame's inside that the near-duplicate test leaves out, in logical pixels from
    // the client area's top-left corner, so they follow the frame when it moves.
    QList<QRect> IgnoreRegions;
    // Keep a changed picture of a continuous run only once it has stayed the same for SettleTicks
    // further ticks.
    bool WaitUntilSettled = false;
    int SettleTicks = 3;
    // Write a record of every kept picture beside the pictures of a continuous run.
    bool WriteRunRecord = false;
    // How many levels a grid point's blue, green or red may move and still count as unchanged in
    // the near-duplicate test of a run that uses ignored regions or waits until settled. H.264 at
    // a lecture's quality redraws a still slide with a few levels of noise, a keyframe moves text
    // edges by up to about 35; text, builds and fades move points by more than 64.
    int GridPointTolerance = DefaultGridPointTolerance;

    static constexpr int MaxIgnoreRegions = 32;
    // No frame is wider or higher than a widget can be (QWIDGETSIZE_MAX).
    static constexpr int MaxFrameExtent = (1 << 24) - 1;
    static constexpr int MinSettleTicks = 1;
    static constexpr int MaxSettleTicks = 100;
    static constexpr int DefaultGridPointTolerance = 48;
    static constexpr int MaxGridPointTolerance = 64;

    // SettleTicks within the range the options dialog offers.
    int BoundedSettleTicks() const;
    // GridPointTolerance within the range the options dialog offers.
    int BoundedGridPointTolerance() const;
    // The tolerance a run's near-duplicate test uses: the bounded one while ignored regions or
    // waiting until settled are in use, otherwise 0, so a run without these options compares
    // colours exactly.
    int RunTolerance() const;
};

QString SlideSettingsSection();

// Reads the section; an absent or unreadable key keeps the member as it is. Regions that are not
// four integers with a positive width and height are left out; the others are cut to the largest
// frame there can be, and left out when nothing of them remains.
void ReadSlideSettings(SlideSettings &settings, const TIniFile &ini);
void WriteSlideSettings(const SlideSettings &settings, TIniFile &ini);

// "x,y,w,h;x,y,w,h" and back.
QString IgnoreRegionsText(const QList<QRect> &regions);
QList<QRect> IgnoreRegionsFromText(const QString &text);
