// A continuous run's pictures: the near-duplicate test, the settle rule, the kept pictures'
// writing and the run's record.
#include "session/ContinuousRun.h"

#include "capture/ImageFile.h"
#include "capture/Similarity.h"
#include "capture/TimeStamp.h"
#include "platform/Clock.h"
#include "settings/FrameSettings.h"
#include "settings/PathHelpers.h"
#include "settings/SlideSettings.h"

#include <QFileInfo>
#include <utility>

void ContinuousRun::StartPictures() {
    // Every run starts from an empty reference, as the first run after start does: whatever was
    // captured before, over however unchanged a screen, the run's folder gets its first picture.
    PrevImage = QImage();
    // The tick count is only a starting value: Keep sets it again for each picture it tests with
    // settling on, so a change of the setting reaches a run already going.
    settle_ = SettleRule(slides_.BoundedSettleTicks());
    waiting_ = {};
    runRecord_.Start();
}

CaptureOutcome ContinuousRun::Keep(const QImage &picture, const SimilarityMask &mask,
                                   const QRect &area, const QString &folder) {
    const int tolerance = slides_.RunTolerance();
    const bool measure = settings_.NotSaveSimilarImage || slides_.WriteRunRecord;
    // The similarity is also needed when near-duplicates are kept, because the run's record stores
    // it. With both settings off the comparison is skipped and 0 is passed on.
    const int similarity = measure ? GetMaskedSimilarity(PrevImage, picture, mask, tolerance) : 0;
    if (settings_.NotSaveSimilarImage) {
        // With a threshold of 95, a similarity of 94 counts as changed and 95 does not.
        const bool changed = similarity < settings_.ThresholdSimilarity;
        if (!slides_.WaitUntilSettled) {
            if (!changed)
                return CaptureOutcome::NotSaved;
        } else {
            settle_.SetTicks(slides_.BoundedSettleTicks());
            // Two comparisons feed the rule: changed is against the last kept picture, this one
            // against the waiting picture, and it is made only while one waits.
            const bool sameAsWaiting =
                settle_.Waiting() &&
                GetMaskedSimilarity(waiting_.picture, picture, mask, tolerance) >=
                    settings_.ThresholdSimilarity;
            switch (settle_.Next(changed, sameAsWaiting)) {
            case SettleRule::Verdict::Drop:
                waiting_ = {};
                return CaptureOutcome::NotSaved;
            case SettleRule::Verdict::Wait:
                // The newest picture replaces the one that waited, with its own time and folder,
                // so KeepWaiting can still write it correctly when the run stops.
                waiting_ = {picture, services_.clock.Now(), area, similarity, folder};
                return CaptureOutcome::NotSaved;
            case SettleRule::Verdict::Keep:
                // Cleared because this picture is written below; KeepWaiting would otherwise write
                // a waiting one too at the run's end.
                waiting_ = {};
                break;
            }
        }
    }
    // Only a kept picture becomes the reference. Dropped ones leave it alone, so slow changes add
    // up against it until they pass the threshold.
    PrevImage = picture;
    return WriteKept(picture, services_.clock.Now(), similarity, area, folder);
}

CaptureOutcome ContinuousRun::WriteKept(const QImage &picture, const QDateTime &captured,
                                        int similarity, const QRect &area, const QString &folder) {
    const QString timeStamp = CaptureTimeStamp(captured);
    if (EnsureFolder(folder).isEmpty())
        return CaptureOutcome::NoFolder;
    const QString path = SaveImageFile(picture, settings_.SaveImgFormat, folder, timeStamp);
    if (slides_.WriteRunRecord && !path.isEmpty())
        runRecord_.Add(folder, {QFileInfo(path).fileName(), captured, similarity, area});
    return CaptureOutcome::Saved;
}

CaptureOutcome ContinuousRun::KeepWaiting() {
    // Taken before anything can throw, so that the run is over whatever happens.
    WaitingPicture last = std::exchange(waiting_, {});
    settle_.Reset();
    // The destructor ends the record on every way out, a throw included, and only after WriteKept
    // has added the last picture to it.
    struct EndRecordOnExit {
        RunRecord &record;
        ~EndRecordOnExit() { record.End(); }
    } endRecord{runRecord_};
    if (last.picture.isNull())
        return CaptureOutcome::NotSaved;
    PrevImage = last.picture;
    return WriteKept(last.picture, last.captured, last.similarity, last.area, last.folder);
}

void ContinuousRun::Abandon() {
    waiting_ = {};
    settle_.Reset();
    // A failed run never reaches KeepWaiting, so its record is ended here.
    runRecord_.End();
}
