// The settings file on a disk with no room left: it keeps its old text, whether it is replaced
// through a new file or, in a folder that refuses new files, written in place. Needs a small
// filesystem of its own (mounted as root); the in-place case runs as user nobody, whom folder
// permissions bind.
#include "core/PlatformError.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kSection = QStringLiteral("Capture");

class IniFileFullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a small filesystem needs root";
        // User nobody reaches the disk through the test's folder.
        ASSERT_EQ(chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        disk_ = dir_.filePath("disk");
        ASSERT_TRUE(QDir().mkdir(disk_));
        if (QProcess::execute("mount",
                              {"-t", "tmpfs", "-o", "size=256k,mode=0777", "tmpfs", disk_}) != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        mounted_ = true;
        path_ = disk_ + "/settings.ini";
        const passwd *nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
    }
    void TearDown() override {
        if (mounted_)
            QProcess::execute("umount", {disk_});
    }

    void Put(const QByteArray &bytes) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        ASSERT_EQ(chown(QFile::encodeName(path_).constData(), uid_, gid_), 0);
    }
    QByteArray Get() const {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void FillDisk() {
        QFile filler(disk_ + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, '\0');
        while (filler.write(block) == block.size()) {
        }
    }
    QStringList Entries() const { return QDir(disk_).entryList(QDir::Files | QDir::Hidden); }

    // 0: written; 1: the file's error; 2: another error. Run by user nobody.
    int UpdateAsNobody(const QString &value) {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(gid_) != 0 || setuid(uid_) != 0)
                _exit(90);
            TIniFile ini(path_);
            ini.WriteString(kSection, "K", value);
            try {
                ini.UpdateFile();
                _exit(0);
            } catch (const EPlatformError &error) {
                _exit(error.Message() == path_ + " に書き込めません" ? 1 : 2);
            }
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
    }

    QTemporaryDir dir_;
    QString disk_;
    QString path_;
    bool mounted_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

TEST_F(IniFileFullDiskTest, ReplacingThroughANewFileKeepsTheOldTextAndLeavesNoTemporaryFile) {
    const QByteArray original = "[Other]\nKeep=1\n[Capture]\nK=old\n";
    Put(original);
    FillDisk();
    TIniFile ini(path_);
    // Small enough to stay in a write buffer until the file is closed.
    ini.WriteString(kSection, "K", "new");
    EXPECT_THROW(ini.UpdateFile(), EPlatformError);
    EXPECT_EQ(Get(), original);
    EXPECT_EQ(Entries(), QStringList({"filler", "settings.ini"}));
}

TEST_F(IniFileFullDiskTest, WritingInPlaceKeepsTheOldTextWhenItMustGrowAndShrinksWithoutRoom) {
    const QByteArray original = "[Capture]\nK=" + QByteArray(3000, 'o') + "\nLast=1\n";
    Put(original);
    FillDisk();
    ASSERT_EQ(chmod(QFile::encodeName(disk_).constData(), 0555), 0);
    // Growing past the file's last block needs room that the disk does not have.
    EXPECT_EQ(UpdateAsNobody(QString(20000, u'n')), 1);
    EXPECT_EQ(Get(), original);
    // Shrinking needs no room.
    EXPECT_EQ(UpdateAsNobody("short"), 0);
    EXPECT_EQ(Get(), "[Capture]\nK=short\nLast=1\n");
    EXPECT_EQ(Entries(), QStringList({"filler", "settings.ini"}));
    chmod(QFile::encodeName(disk_).constData(), 0777);
}

} // namespace
