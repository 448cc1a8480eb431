// The record of a continuous run: a header per run, a line per kept picture on the disk at once,
// never written through a link or over another run's record.
#include "capture/RunRecord.h"
#include "core/PlatformError.h"
#include "support/FolderHelpers.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class RunRecordTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QDir::separator();
    QDateTime at = QDateTime(QDate(2025, 7, 13), QTime(9, 5, 30, 250), QTimeZone(9 * 3600));

    RunRecordLine Line(const QString &name, int similarity) {
        return {name, at, similarity, QRect(100, 200, 1044, 563)};
    }
};

TEST_F(RunRecordTest, EachRunAppendsItsHeaderAndOneLinePerPicture) {
    const QString path = folder + RunRecord::FileName();
    RunRecord record;
    record.Start();
    record.Add(folder, Line("20250713_090530_250.png", 1));
    // On the disk before the run goes on: nothing waits in a buffer.
    EXPECT_EQ(Contents(path), "file,captured,similarity,x,y,width,height\n"
                              "20250713_090530_250.png,2025-07-13T09:05:30.250+09:00,1,100,200,"
                              "1044,563\n");
    record.Add(folder, Line("a,\"b\".png", 42));
    record.End();
    RunRecord next;
    next.Start();
    next.Add(folder, Line("second.png", 97));
    EXPECT_EQ(Contents(path), "file,captured,similarity,x,y,width,height\n"
                              "20250713_090530_250.png,2025-07-13T09:05:30.250+09:00,1,100,200,"
                              "1044,563\n"
                              "\"a,\"\"b\"\".png\",2025-07-13T09:05:30.250+09:00,42,100,200,1044,"
                              "563\n"
                              "file,captured,similarity,x,y,width,height\n"
                              "second.png,2025-07-13T09:05:30.250+09:00,97,100,200,1044,563\n");
}

TEST_F(RunRecordTest, AFolderChangedDuringTheRunGetsItsOwnHeader) {
    QDir(folder).mkdir("other");
    const QString other = folder + "other" + QDir::separator();
    RunRecord record;
    record.Start();
    record.Add(folder, Line("1.png", 1));
    record.Add(other, Line("2.png", 2));
    EXPECT_EQ(Contents(other + RunRecord::FileName()).count("file,captured"), 1);
    EXPECT_EQ(record.Path(), other + RunRecord::FileName());
}

TEST_F(RunRecordTest, ALinkOrAFifoAtTheNameIsNeitherFollowedNorWrittenTo) {
    const QString target = dir.filePath("elsewhere.txt");
    QFile elsewhere(target);
    ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    elsewhere.write("mine\n");
    elsewhere.close();
    ASSERT_TRUE(QFile::link(target, folder + RunRecord::FileName()));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "tessora-run_1.csv").constData(), 0600), 0);
    RunRecord record;
    record.Start();
    record.Add(folder, Line("1.png", 1));
    EXPECT_EQ(Contents(target), "mine\n");
    EXPECT_EQ(record.Path(), folder + "tessora-run_2.csv");
    EXPECT_TRUE(Contents(record.Path()).startsWith("file,captured"));
}

TEST_F(RunRecordTest, AFolderThatCannotBeWrittenRaisesAnErrorNamingTheRecord) {
    RunRecord record;
    record.Start();
    try {
        record.Add(folder + "missing" + QDir::separator(), Line("1.png", 1));
        FAIL() << "no error";
    } catch (const EPlatformError &error) {
        EXPECT_TRUE(error.Message().contains("missing/tessora-run.csv に書き込めません"))
            << error.Message().toStdString();
    }
}

} // namespace
