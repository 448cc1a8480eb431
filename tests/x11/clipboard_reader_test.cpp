#include "platform/ClipboardReader.h"
#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// An owner of the clipboard from tests/tools, started for one test and ended with it.
class MisbehavingOwner {
public:
    explicit MisbehavingOwner(const QStringList &arguments) {
        process_.start(QStringLiteral(CLIPBOARD_OWNER), arguments);
        started_ = process_.waitForReadyRead(10000) && process_.readLine().trimmed() == "owned";
    }
    ~MisbehavingOwner() {
        process_.kill();
        process_.waitForFinished();
    }
    bool Started() const { return started_; }

private:
    QProcess process_;
    bool started_ = false;
};

struct Reads {
    std::vector<ClipboardRead> done;
    ClipboardReader::Done Recorder() {
        return [this](const ClipboardRead &read) { done.push_back(read); };
    }
};

// The real reader against an owner that offers a picture and never sends it: the caller is never
// held up, and the read ends after its time with the error that names the format.
TEST(ClipboardReaderTest, OwnerThatNeverSendsHoldsUpNothingAndEndsInAnError) {
    const MisbehavingOwner owner({"--silent"});
    ASSERT_TRUE(owner.Started());
    const std::unique_ptr<ClipboardReader> reader = CreateClipboardReader();
    Reads reads;
    QElapsedTimer clock;
    clock.start();
    reader->ReadImage(reads.Recorder());
    EXPECT_LT(clock.elapsed(), 1000);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reads.done.empty(); }, 30000));
    const qint64 waited = clock.elapsed();
    EXPECT_GE(waited, 4900);
    EXPECT_GE(ticks, 20) << "the event loop stood still while the read waited";
    ASSERT_EQ(reads.done.size(), 1u);
    EXPECT_FALSE(reads.done[0].picture);
    EXPECT_EQ(reads.done[0].error,
              QStringLiteral("クリップボードの画像を受け取れません (image/png): "
                             "5 秒待っても送られてきませんでした。"));
}

TEST(ClipboardReaderTest, CancelledReadsNeverAnswerAndLaterOnesDo) {
    auto owner = std::make_unique<MisbehavingOwner>(QStringList{"--endless"});
    ASSERT_TRUE(owner->Started());
    const std::unique_ptr<ClipboardReader> reader = CreateClipboardReader();
    Reads cancelled, later;
    reader->ReadImage(cancelled.Recorder());
    reader->ReadImage(cancelled.Recorder());
    QTest::qWait(300); // the first is under way, the second waits
    reader->CancelReads();
    owner.reset(); // the clipboard has no owner now: a read finds nothing, at once
    reader->ReadImage(later.Recorder());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !later.done.empty(); }, 10000));
    QTest::qWait(500);
    EXPECT_TRUE(cancelled.done.empty());
    ASSERT_EQ(later.done.size(), 1u);
    EXPECT_FALSE(later.done[0].picture);
    EXPECT_EQ(later.done[0].error, QString());
}

// Notices come from the X server's own notice of a new clipboard owner: one per change of the
// CLIPBOARD selection, none once the watch ends.
TEST(ClipboardReaderTest, ChangesOfTheClipboardAreToldUntilTheWatchEnds) {
    const std::unique_ptr<ClipboardReader> reader = CreateClipboardReader();
    int changes = 0;
    reader->WatchChanges([&] { ++changes; });
    {
        const MisbehavingOwner owner({"--silent"});
        ASSERT_TRUE(owner.Started());
        EXPECT_TRUE(QTest::qWaitFor([&] { return changes >= 1; }, 10000));
    }
    const int beforeStop = changes;
    reader->WatchChanges({});
    const MisbehavingOwner second({"--silent"});
    ASSERT_TRUE(second.Started());
    QTest::qWait(500);
    EXPECT_EQ(changes, beforeStop);
}

} // namespace
