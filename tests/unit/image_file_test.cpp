/*
 * Saves small pictures through SaveImageFile and SaveImageAs and checks the returned path, the
 * stored bytes and the complete list of folder entries, so that a leftover file shows up as well.
 * Each fixture test works in its own temporary folder, and an independent decoder reads the
 * results back. Failures arrive as EPlatformError, whose text SaveError turns into a value to
 * compare. The tests for locked folders and full disks depend on the rights of the running user:
 * they start a child process as another user, mount a small filesystem, or skip.
 */
#include "capture/ImageFile.h"
#include "core/PlatformError.h"
#include "support/FolderHelpers.h"
#include "support/IndependentDecoders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Passed as the name without extension. Using the same one repeatedly is what makes names collide
// in the tests for suffixes.
const QString kStamp = QStringLiteral("20250713_142305_045");

// Width and height differ, so swapped dimensions would be noticed. At the default size no channel
// overflows: the largest values are 20 * 12 = 240, 12 * 19 = 228 and 31 * 7 = 217.
QImage Picture(int width = 21, int height = 13) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 12, y * 19, (x ^ y) * 7));
    return picture;
}

// Built with strerror in the running process instead of a literal, so the expected text follows
// the system's own wording.
QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A failed ASSERT leaves only this helper, not the calling test. The file is closed when the
// helper returns, so the bytes are on disk for the next step.
void WriteContents(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The text of the EPlatformError that SaveImageFile throws, or nothing when it succeeds.
std::optional<QString> SaveError(const QImage &picture, int format, const QString &folder) {
    // Only EPlatformError is turned into a text; an exception of another type leaves this helper
    // and fails the test.
    try {
        SaveImageFile(picture, format, folder, kStamp);
    } catch (const EPlatformError &error) {
        return error.Message();
    }
    return std::nullopt;
}

// absoluteFilePath neither resolves links nor needs the file to exist, so it also serves for paths
// that could not be written.
QString NativeFullPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// GoogleTest builds a new object for each test, so each one starts with an empty folder that is
// removed along with dir_.
class SaveImageFileTest : public ::testing::Test {
protected:
    // The trailing slash matters, because SaveImageFile puts the folder and the name together as
    // they are.
    QString Folder() const { return dir_.path() + QLatin1Char('/'); }
    QTemporaryDir dir_;
};

TEST(ImageExtension, ByFormatCode) {
    // Codes outside 0 to 2 give an empty text rather than an exception.
    const std::pair<int, const char *> cases[] = {{0, ".png"}, {1, ".bmp"}, {2, ".jpg"},
                                                  {3, ""},     {-1, ""},    {1000, ""}};
    for (const auto &[code, extension] : cases)
        EXPECT_EQ(ImageExtension(code), QString::fromLatin1(extension)) << code;
}

TEST_F(SaveImageFileTest, WritesEachFormatUnderFolderStampAndExtension) {
    const std::pair<int, const char *> formats[] = {{0, "PNG"}, {1, "BMP"}, {2, "JPEG"}};
    QStringList expectedFiles;
    for (const auto &[code, decoderName] : formats) {
        SCOPED_TRACE(decoderName);
        const QString path = SaveImageFile(Picture(), code, Folder(), kStamp);
        // The three saves share one stamp and still get no suffix, because their extensions
        // differ.
        EXPECT_EQ(path, Folder() + kStamp + ImageExtension(code));
        const auto decoded = DecodeWithPil(path);
        ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.format, decoderName);
        EXPECT_EQ(decoded.width, 21);
        EXPECT_EQ(decoded.height, 13);
        expectedFiles << kStamp + ImageExtension(code);
    }
    // The codes run png, bmp, jpg, while the entries are compared in name order: bmp, jpg, png.
    expectedFiles.sort();
    EXPECT_EQ(Entries(Folder()), expectedFiles); // no temporary files left behind
}

TEST_F(SaveImageFileTest, OtherCodesWriteNothing) {
    for (int code : {3, -1, 255}) {
        EXPECT_EQ(SaveImageFile(Picture(), code, Folder(), kStamp), QString()) << code;
        // An empty picture and a missing folder would each throw for a known format. With an
        // unknown code the answer is an empty path, so the code has to be judged before either of
        // them.
        EXPECT_EQ(SaveImageFile(QImage(), code, Folder() + "missing/", kStamp), QString());
    }
    EXPECT_TRUE(Entries(Folder()).isEmpty());
}

TEST_F(SaveImageFileTest, FolderIsJoinedWithoutAddingASeparator) {
    // This folder has no trailing slash, so "Shots" becomes the start of the file name:
    // Shots20250713_142305_045.png, directly in the temporary folder.
    const QString path = SaveImageFile(Picture(), 0, dir_.filePath("Shots"), kStamp);
    EXPECT_EQ(path, dir_.filePath("Shots" + kStamp + ".png"));
    EXPECT_EQ(Entries(Folder()), QStringList{"Shots" + kStamp + ".png"});
}

TEST_F(SaveImageFileTest, SaveImageAsWritesExactlyThePathGiven) {
    // The extension names no image format, so the JPEG found inside can only come from format code
    // 2.
    const QString path = Folder() + "shot.image";
    EXPECT_TRUE(SaveImageAs(Picture(), 2, path));
    const auto decoded = DecodeWithPil(path);
    ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.format, "JPEG");
    // An unknown code is reported by false, and the entry list below shows that no file was
    // created for it.
    EXPECT_FALSE(SaveImageAs(Picture(), 3, Folder() + "other.image"));
    EXPECT_EQ(Entries(Folder()), QStringList{"shot.image"});
}

// Names repeat when the clock is set back or two pictures share a millisecond; whatever is at a
// name (an earlier picture, a folder, a link planted by someone else, even one leading nowhere)
// is neither followed nor replaced: the picture takes the smallest free suffix.
TEST_F(SaveImageFileTest, TakenNameGetsTheSmallestFreeSuffixAndNothingThereIsTouched) {
    // Four kinds of entry occupy the first names: a file at the plain name, a folder at _1, a link
    // to an existing file at _2 and a link to nothing at _3.
    const QString victim = Folder() + "victim.txt";
    WriteContents(victim, "the user's own file");
    WriteContents(Folder() + kStamp + ".png", "older capture");
    ASSERT_TRUE(QDir().mkdir(Folder() + kStamp + "_1.png"));
    ASSERT_TRUE(QFile::link(victim, Folder() + kStamp + "_2.png"));
    ASSERT_TRUE(QFile::link(Folder() + "nowhere.png", Folder() + kStamp + "_3.png"));

    // The plain name and _1 to _3 are taken, which leaves _4; that file then takes its own name,
    // so the next save gets _5. The dangling link counts as taken even though an existence check
    // that follows links would call its name free.
    EXPECT_EQ(SaveImageFile(Picture(), 0, Folder(), kStamp), Folder() + kStamp + "_4.png");
    EXPECT_EQ(SaveImageFile(Picture(), 0, Folder(), kStamp), Folder() + kStamp + "_5.png");
    // Another format has names of its own.
    EXPECT_EQ(SaveImageFile(Picture(), 1, Folder(), kStamp), Folder() + kStamp + ".bmp");

    EXPECT_EQ(Contents(Folder() + kStamp + ".png"), "older capture");
    EXPECT_EQ(Contents(victim), "the user's own file");
    EXPECT_TRUE(QFileInfo(Folder() + kStamp + "_1.png").isDir());
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(Folder() + "nowhere.png"));
    for (const char *suffix : {"_4", "_5"}) {
        const auto decoded = DecodeWithPil(Folder() + kStamp + suffix + ".png");
        EXPECT_TRUE(decoded.error.isEmpty()) << suffix << decoded.error.toStdString();
    }
    EXPECT_EQ(Entries(Folder()),
              (QStringList{kStamp + ".bmp", kStamp + ".png", kStamp + "_1.png", kStamp + "_2.png",
                           kStamp + "_3.png", kStamp + "_4.png", kStamp + "_5.png", "victim.txt"}));
}

// The tools' explicit path is replaced, a link there included, but never written through.
TEST_F(SaveImageFileTest, SaveImageAsReplacesTheEntryAtThePathWithoutFollowingALink) {
    const QString victim = Folder() + "victim.txt";
    WriteContents(victim, "the user's own file");
    ASSERT_TRUE(QFile::link(victim, Folder() + "shot.png"));
    WriteContents(Folder() + "older.png", "older capture");
    // Access for the owner alone differs from what new files usually get, so the check below can
    // tell whether the replacement kept the old file's permissions.
    QFile::setPermissions(Folder() + "older.png", QFile::ReadOwner | QFile::WriteOwner);

    EXPECT_TRUE(SaveImageAs(Picture(), 0, Folder() + "shot.png"));
    EXPECT_TRUE(SaveImageAs(Picture(), 0, Folder() + "older.png"));

    EXPECT_EQ(Contents(victim), "the user's own file");
    // The link itself was replaced by a regular file, which is why its target still has the old
    // text.
    EXPECT_FALSE(QFileInfo(Folder() + "shot.png").isSymLink());
    EXPECT_TRUE(Contents(Folder() + "shot.png").startsWith("\x89PNG\r\n"));
    EXPECT_TRUE(Contents(Folder() + "older.png").startsWith("\x89PNG\r\n"));
    // Qt reports the rights of the current user next to those of the owner, so both pairs are
    // expected. A group or other bit would mean that the replacement had opened the file to more
    // users.
    EXPECT_EQ(QFile::permissions(Folder() + "older.png"),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(Entries(Folder()), (QStringList{"older.png", "shot.png", "victim.txt"}));
}

// A killed writer leaves its hidden temporary file; the next write into the folder removes such
// files, and only those: names of exactly that form that are this user's regular files, not held
// by a running writer.
TEST_F(SaveImageFileTest, FirstWriteIntoAFolderRemovesAbandonedTemporaryFilesOnly) {
    const QString victim = Folder() + "victim.txt";
    WriteContents(victim, "the user's own file");
    // The form is ".tessora-", twelve letters or digits, then ".tmp".
    const QString abandoned = ".tessora-a1B2c3D4e5F6.tmp";
    // Entries 1 to 4 miss the form by their names: too short, a further extension, no leading dot,
    // an underscore among the twelve characters. Entry 0 and entries 5 to 8 have the right form
    // and must stay for what they are: locked, a folder, a symbolic link, a hard link, another
    // user's file.
    const QStringList kept = {
        ".tessora-heldByWriter.tmp", // locked below, as a running writer holds it
        ".tessora-short.tmp",        ".tessora-a1B2c3D4e5F6.tmp.png", "tessora-a1B2c3D4e5F6.tmp",
        ".tessora-a1B2c3D4e5F_.tmp", ".tessora-isAFolder000.tmp",     ".tessora-isALink00000.tmp",
        ".tessora-hardLink0000.tmp", ".tessora-othersFile00.tmp",
    };
    WriteContents(Folder() + abandoned, "half a picture");
    for (const QString &name : {kept[0], kept[1], kept[2], kept[3], kept[4]})
        WriteContents(Folder() + name, "not ours to remove");
    ASSERT_TRUE(QDir().mkdir(Folder() + kept[5]));
    ASSERT_TRUE(QFile::link(victim, Folder() + kept[6]));
    // A hard link is a regular file of this user and looks like an abandoned one in everything but
    // its link count, as the same data also has the name victim.txt.
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(),
                     QFile::encodeName(Folder() + kept[7]).constData()),
              0);
    WriteContents(Folder() + kept[8], "another user's");
    const bool root = geteuid() == 0;
    // Only root may give a file away. For other users entry 8 stays an ordinary file of their own,
    // and the expected list changes accordingly.
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(Folder() + kept[8]).constData(), 65534, 65534), 0);
    }
    // The lock belongs to this open file, so it lasts while held is in scope and conflicts with a
    // second opening even within the same process. LOCK_NB makes a failed attempt return at once
    // instead of blocking the test.
    QFile held(Folder() + kept[0]);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    SaveImageFile(Picture(), 1, Folder(), kStamp);

    QStringList expected = kept;
    if (!root) // without root the file cannot be given to another user: it is ours, and goes
        expected.removeOne(kept[8]);
    expected << kStamp + ".bmp"
             << "victim.txt";
    expected.sort();
    EXPECT_EQ(Entries(Folder()), expected);
    EXPECT_EQ(Contents(victim), "the user's own file");
}

// Every failure throws a text with the full path and the reason, leaves no partial or temporary
// file, and keeps the file it would have replaced.
TEST_F(SaveImageFileTest, FailuresKeepTheOldFileAndLeaveNothingElse) {
    // The JPEG cases below aim at this taken name, yet their message must give the plain path
    // without a suffix.
    const QString old = Folder() + kStamp + ".jpg";
    WriteContents(old, "older capture");
    // A JPEG stores its width in 16 bits, at most 65535, so a picture 70000 pixels wide cannot be
    // encoded. The two missing folders fail with the system's reason, the other two cases with the
    // program's own text.
    struct Case {
        const char *name;
        QImage picture;
        int format;
        QString folder;
        QString reason;
    } cases[] = {
        {"missing folder", Picture(), 0, Folder() + "missing/", SystemReason(ENOENT)},
        {"missing parent", Picture(), 1, Folder() + "a/b/", SystemReason(ENOENT)},
        {"too wide for JPEG", QImage(70000, 1, QImage::Format_RGB32), 2, Folder(),
         "JPEG に変換できません ("},
        {"empty picture", QImage(), 2, Folder(), "画像に画素がありません。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = SaveError(c.picture, c.format, c.folder);
        ASSERT_TRUE(error.has_value());
        // The user reads the file, then why: "<full path> に書き込めません: <reason>".
        const QString head =
            NativeFullPath(c.folder + kStamp + ImageExtension(c.format)) + " に書き込めません: ";
        EXPECT_TRUE(error->startsWith(head)) << error->toStdString();
        // Only the start of the reason is compared, since the JPEG text goes on with details
        // inside the parenthesis.
        EXPECT_TRUE(error->mid(head.size()).startsWith(c.reason)) << error->toStdString();
        EXPECT_EQ(Entries(Folder()), QStringList{kStamp + ".jpg"});
        EXPECT_EQ(Contents(old), "older capture");
    }
}

TEST_F(SaveImageFileTest, RelativeFolderIsReportedWithItsFullPath) {
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process. It is put back before the next ASSERT,
    // because a failing one would return and leave later tests in a folder that is about to be
    // removed.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const auto error = SaveError(Picture(), 0, "missing/");
    QDir::setCurrent(previous);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(
        error->contains(QDir::toNativeSeparators(dir_.filePath("missing/" + kStamp + ".png"))))
        << error->toStdString();
}

// Root ignores permissions; the check then runs in a copy of this program as user nobody.
constexpr char kLockedFolderVariable[] = "TESSORA_LOCKED_FOLDER";

// Used directly by an ordinary user and through the child process by root. The PNG name is already
// taken in the folder and the other two are free; all three must be refused for lack of
// permission.
void ExpectLockedFolderRefuses(const QString &folder) {
    for (int format : {0, 1, 2}) {
        const auto error = SaveError(Picture(), format, folder);
        ASSERT_TRUE(error.has_value()) << format;
        EXPECT_TRUE(error->contains(NativeFullPath(folder + kStamp + ImageExtension(format))));
        EXPECT_TRUE(error->contains(SystemReason(EACCES))) << error->toStdString();
    }
}

// The DISABLED_ prefix keeps this out of normal runs. ReadOnlyFolderKeepsTheOldFile starts it by
// name in a child process and passes the folder in the environment.
TEST(SaveImageFileAsUser, DISABLED_LockedFolderRefuses) {
    ExpectLockedFolderRefuses(qEnvironmentVariable(kLockedFolderVariable));
}

TEST_F(SaveImageFileTest, ReadOnlyFolderKeepsTheOldFile) {
    const QString locked = Folder() + "locked/";
    ASSERT_TRUE(QDir().mkdir(locked));
    WriteContents(locked + kStamp + ".png", "older capture");
    // The old file itself may be replaced by anyone: only the folder refuses.
    QFile::setPermissions(locked + kStamp + ".png", QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ReadOther | QFile::WriteOther);
    // QTemporaryDir creates its folder for the owner alone, so user nobody could not even reach
    // the locked folder inside without these rights.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther);
    // Write permission goes last, after the old file has been placed. The owner loses it too, so
    // the check also works without root.
    QFile::setPermissions(locked,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    if (geteuid() != 0) {
        ExpectLockedFolderRefuses(locked);
    } else {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            GTEST_SKIP() << "running as root and setpriv is missing: cannot drop to a user "
                            "whom permissions bind";
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kLockedFolderVariable, locked);
        child.setProcessEnvironment(environment);
        // Complaints from setpriv and the output of the test then arrive in one text, which is
        // searched below.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv,
                    {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                     QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                     "--gtest_filter=SaveImageFileAsUser.DISABLED_LockedFolderRefuses"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        // setpriv begins its own errors with its name, which tells a failed change of user from a
        // failed check.
        if (output.contains("setpriv:"))
            GTEST_SKIP() << "cannot drop to user nobody here: " << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // An exit code of 0 would also result if the filter matched no test, so the output must
        // state that one test ran and passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
    EXPECT_EQ(Entries(locked), QStringList{kStamp + ".png"});
    EXPECT_EQ(Contents(locked + kStamp + ".png"), "older capture");
    // Removing a file needs write permission on its folder, so the temporary folder could not be
    // cleaned up by an ordinary user without this.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A disk that fills up during the write: only where a small filesystem can be mounted.
TEST_F(SaveImageFileTest, FullDiskKeepsTheOldFile) {
    const QString small = Folder() + "small/";
    ASSERT_TRUE(QDir().mkdir(small));
    const int mounted =
        QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", small});
    if (mounted != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    // Unmounts on every way out of the test, including a failed ASSERT. It is a local object, so
    // it goes before dir_ removes the folder that holds the mount point.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{small};
    WriteContents(small + kStamp + ".bmp", "older capture");
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        const QString name = kStamp + (format == 1 ? ".bmp" : ImageExtension(format));
        // Noise does not compress: every format outgrows 64 KiB.
        QImage noise(400, 300, QImage::Format_RGB32);
        // Unsigned arithmetic wraps around by definition, so the overflowing products give the
        // same noise on each run.
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, (uint(x * 2654435761u) ^ uint(y * 40503u)) * 2246822519u);
        const auto error = SaveError(noise, format, small);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(NativeFullPath(small + kStamp + ImageExtension(format))));
        EXPECT_TRUE(error->contains(SystemReason(ENOSPC))) << error->toStdString();
        // Checked after each format, as a partial file left by one attempt would also take space
        // from the next.
        EXPECT_EQ(Entries(small), QStringList{kStamp + ".bmp"});
        EXPECT_EQ(Contents(small + kStamp + ".bmp"), "older capture");
    }
}

} // namespace
