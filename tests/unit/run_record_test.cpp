// The record of continuous runs: one header per file, a line per kept picture on the disk at once
// and whole or not at all, never written through a link or over another run's record.
#include "capture/RunRecord.h"
#include "core/PlatformError.h"
#include "support/FolderHelpers.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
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

TEST_F(RunRecordTest, TheFirstRunWritesTheHeaderAndEachRunOneLinePerPicture) {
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

// A disk that takes only part of a line, as a full one does: here the file-size limit makes the
// kernel write short and then refuse.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit saved_{};
};

TEST_F(RunRecordTest, ALineTheDiskTakesOnlyPartOfIsCutOffAndTheNextStartsOnItsOwn) {
    const QString path = folder + RunRecord::FileName();
    RunRecord record;
    record.Start();
    record.Add(folder, Line("1.png", 1));
    const QByteArray before = Contents(path);
    {
        const FileSizeLimit full(before.size() + 20);
        EXPECT_THROW(record.Add(folder, Line("2.png", 2)), EPlatformError);
    }
    EXPECT_EQ(Contents(path), before);
    // An older writer's cut line: the next run's line still stands on its own.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("3.png,2025-07");
    file.close();
    record.End();
    record.Start();
    record.Add(folder, Line("4.png", 4));
    const QList<QByteArray> lines = Contents(path).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "file,captured,similarity,x,y,width,height");
    EXPECT_EQ(lines[2], "3.png,2025-07");
    EXPECT_TRUE(lines[3].startsWith("4.png,2025-07-13T09:05:30.250+09:00,4,"));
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
    // A file at the name that is no record is not added to either.
    ASSERT_TRUE(QFile::remove(folder + RunRecord::FileName()));
    QFile foreign(folder + RunRecord::FileName());
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("name,size\n");
    foreign.close();
    RunRecord next;
    next.Start();
    next.Add(folder, Line("2.png", 2));
    EXPECT_EQ(Contents(folder + RunRecord::FileName()), "name,size\n");
    EXPECT_EQ(next.Path(), folder + "tessora-run_2.csv");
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
