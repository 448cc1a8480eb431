/*
 * Moves the slide options between SlideSettings and one section of a TIniFile, and turns the
 * region list into text and back. Numbers are stored as read and bounded only when asked for,
 * while regions are checked and cut as they are parsed. Writing edits only the copy TIniFile holds
 * in memory; the caller must still call UpdateFile.
 */
#include "settings/SlideSettings.h"

#include "settings/IniFile.h"

#include <QStringList>
#include <algorithm>

namespace {

const QString kRegionsKey = QStringLiteral("IgnoreRegions");
const QString kSettleKey = QStringLiteral("WaitUntilSettled");
const QString kTicksKey = QStringLiteral("SettleTicks");
const QString kRecordKey = QStringLiteral("WriteRunRecord");
const QString kToleranceKey = QStringLiteral("GridPointTolerance");

// Tells an absent key from an empty one, which counts as present.
bool Present(const TIniFile &ini, const QString &key) {
    // A line break can never be a value read from the file.
    const QString absent = QStringLiteral("\n");
    return ini.ReadString(SlideSettingsSection(), key, absent) != absent;
}

} // namespace

// Leaves the member alone: 500 in the file gives 100 here, yet is written back as 500.
int SlideSettings::BoundedSettleTicks() const {
    return std::clamp(SettleTicks, MinSettleTicks, MaxSettleTicks);
}

int SlideSettings::BoundedGridPointTolerance() const {
    return std::clamp(GridPointTolerance, 0, MaxGridPointTolerance);
}

int SlideSettings::RunTolerance() const {
    return IgnoreRegions.isEmpty() && !WaitUntilSettled ? 0 : BoundedGridPointTolerance();
}

QString SlideSettingsSection() {
    return QStringLiteral("Slides");
}

QString IgnoreRegionsText(const QList<QRect> &regions) {
    QStringList parts;
    for (const QRect &r : regions)
        parts << QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return parts.join(u';');
}

QList<QRect> IgnoreRegionsFromText(const QString &text) {
    QList<QRect> regions;
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList numbers = part.split(u',');
        if (numbers.size() != 4)
            continue;
        qint64 values[4];
        bool valid = true;
        for (int i = 0; i < 4 && valid; ++i)
            values[i] = numbers[i].trimmed().toInt(&valid);
        // valid is tested first: parsing stops at the first bad number and leaves the later values
        // unset.
        if (!valid || values[2] <= 0 || values[3] <= 0)
            continue;
        // Edges are worked out in 64 bits and kept within the largest frame there can be: a
        // region far outside would otherwise wrap around and cover the whole picture.
        const auto bounded = [](qint64 edge) {
            return int(std::clamp<qint64>(edge, 0, SlideSettings::MaxFrameExtent));
        };
        // Both edges are bounded, not the width, so a region is cut rather than shifted:
        // "-10,5,30,20" has edges 0, 5, 20 and 25 and becomes 0,5,20,20.
        const int left = bounded(values[0]);
        const int top = bounded(values[1]);
        const int right = bounded(values[0] + values[2]);
        const int bottom = bounded(values[1] + values[3]);
        // A region wholly outside has both edges bounded to the same value, as "-50,0,20,20" does
        // with 0 and 0.
        if (right <= left || bottom <= top)
            continue;
        regions << QRect(left, top, right - left, bottom - top);
        // Only kept regions count towards the limit; skipped parts do not.
        if (regions.size() == SlideSettings::MaxIgnoreRegions)
            break;
    }
    return regions;
}

void ReadSlideSettings(SlideSettings &settings, const TIniFile &ini) {
    const QString section = SlideSettingsSection();
    // A key that is there but holds no valid region empties the list, so absence has to be asked
    // about separately.
    if (Present(ini, kRegionsKey))
        settings.IgnoreRegions =
            IgnoreRegionsFromText(ini.ReadString(section, kRegionsKey, QString()));
    settings.WaitUntilSettled = ini.ReadBool(section, kSettleKey, settings.WaitUntilSettled);
    settings.SettleTicks = ini.ReadInteger(section, kTicksKey, settings.SettleTicks);
    settings.WriteRunRecord = ini.ReadBool(section, kRecordKey, settings.WriteRunRecord);
    settings.GridPointTolerance =
        ini.ReadInteger(section, kToleranceKey, settings.GridPointTolerance);
}

void WriteSlideSettings(const SlideSettings &settings, TIniFile &ini) {
    const QString section = SlideSettingsSection();
    const SlideSettings defaults;
    // A key already in the file is written even when its option is back at the default; otherwise
    // the old value would return at the next read.
    if (settings.IgnoreRegions != defaults.IgnoreRegions || Present(ini, kRegionsKey))
        ini.WriteString(section, kRegionsKey, IgnoreRegionsText(settings.IgnoreRegions));
    if (settings.WaitUntilSettled != defaults.WaitUntilSettled || Present(ini, kSettleKey))
        ini.WriteBool(section, kSettleKey, settings.WaitUntilSettled);
    if (settings.SettleTicks != defaults.SettleTicks || Present(ini, kTicksKey))
        ini.WriteInteger(section, kTicksKey, settings.SettleTicks);
    if (settings.WriteRunRecord != defaults.WriteRunRecord || Present(ini, kRecordKey))
        ini.WriteBool(section, kRecordKey, settings.WriteRunRecord);
    if (settings.GridPointTolerance != defaults.GridPointTolerance || Present(ini, kToleranceKey))
        ini.WriteInteger(section, kToleranceKey, settings.GridPointTolerance);
}
