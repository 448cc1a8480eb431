/*
 * Checks the path helpers and the file name codec against real folders and raw bytes. The folder
 * tests build a temporary tree and compare both the returned path and what is then on disk, so a
 * right answer with a wrong side effect still fails. The codec tests go from bytes to text and
 * back, and the working folder test joins both parts by entering a folder whose name is not UTF-8.
 * Two tests change the current directory, which the whole process shares.
 */
#include "settings/PathHelpers.h"

#include "platform/qt/FileNameCodec.h"
#include "support/FolderHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty path becomes "/", the root, so a caller that joins onto the result has to handle empty
// input first.
TEST(AddTrailingBackslash, EndsEveryPathWithOneSeparator) {
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {"", "/"},      {"/", "/"},      {"/a", "/a/"},
        {"/a/", "/a/"}, {"rel", "rel/"}, {"/a b/ü", "/a b/ü/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(AddTrailingBackslash(c.path), c.expected);
    }
}

class EnsureFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir("existing"));
        QFile file(Path("file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(Path("existing"), Path("link")));
        // The link is created although "gone" does not exist, which gives the dangling case.
        ASSERT_TRUE(QFile::link(Path("gone"), Path("dangling")));
    }

    QString Path(const QString &name) const { return dir_.path() + "/" + name; }

    QTemporaryDir dir_;
};

TEST_F(EnsureFolderTest, GivesThePathOfAFolderThatIsOrWasMadeElseEmpty) {
    const struct {
        QString name;
        bool usable;
    } cases[] = {
        {"existing", true},
        {"existing/", true},
        {"link", true}, // a link whose target is a folder
        {"link/", true},
        {"dangling", false}, // its target is missing and is not made either
        {"created", true},   // one level is made
        {"created-with-separator/", true},
        {"missing/child", false}, // the parent must exist
        {"missing/child/", false},
        {"file", false},
        {"file/child", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = Path(c.name);
        // The path comes back as it was given: "existing" gains no separator and "existing/" keeps
        // its own. A null and an empty QString compare equal, so this does not tell them apart.
        EXPECT_EQ(EnsureFolder(path), c.usable ? path : QString());
        EXPECT_EQ(QFileInfo(path).isDir(), c.usable);
    }
    // A refused path must leave nothing behind, neither the link's target nor the absent parent.
    EXPECT_FALSE(QFileInfo::exists(Path("gone")));
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
    EXPECT_TRUE(QFileInfo(Path("file")).isFile());
}

TEST_F(EnsureFolderTest, EmptyPathIsNoFolder) {
    EXPECT_EQ(EnsureFolder(""), QString());
}

TEST_F(EnsureFolderTest, RelativePathIsMadeUnderTheCurrentDirectory) {
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Path("existing")));
    const QString result = EnsureFolder("relative/");
    const bool made = QFileInfo(Path("existing/relative")).isDir();
    // Go back before the checks and before the fixture removes the folder the process stands in.
    ASSERT_TRUE(QDir::setCurrent(previous));
    EXPECT_EQ(result, "relative/");
    EXPECT_TRUE(made);
}

// Bytes that are not UTF-8 get one escape each and come back exactly; valid text is unchanged.
TEST(FileNameCodec, EveryNameComesBackToItsBytes) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain/ascii", "plain/ascii"},
        {"/ü/日本/😀", "/ü/日本/😀"},
        {"caf\xE9", QString("caf") + QChar(0xDCE9)},
        {"\xFF\xFE", QString(QChar(0xDCFF)) + QChar(0xDCFE)},
        {"\xC3(", QString(QChar(0xDCC3)) + "("},                                  // cut sequence
        {"\xC0\xAF", QString(QChar(0xDCC0)) + QChar(0xDCAF)},                     // overlong "/"
        {"\xED\xA0\x80", QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80)}, // a surrogate
        {"\xF0\x90\x82\x80", QString::fromUtf8("\xF0\x90\x82\x80")}, // U+10080: a real pair
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(DecodeFileName(c.bytes), c.text);
        // A byte's escape is 0xDC00 plus the byte, so 0xE9 gives 0xDCE9. U+10080 is the pair D800
        // DC80, whose second half equals the escape of byte 0x80, so the encoder must take a pair
        // as one character.
        EXPECT_EQ(EncodeFileName(c.text), c.bytes);
    }
}

TEST(WorkingFolder, KeepsTheFileSystemsBytesAndIsEmptyOnceRemoved) {
    CurrentDirGuard guard;
    QTemporaryDir dir;
    const QByteArray odd = QFile::encodeName(dir.path()) + "/caf\xE9";
    // Raw bytes go straight to the system call, so the name on disk does not depend on the codec
    // under test.
    ASSERT_EQ(mkdir(odd.constData(), 0700), 0);
    ASSERT_EQ(chdir(odd.constData()), 0);
    const QString folder = WorkingFolder();
    EXPECT_EQ(EncodeFileName(folder), odd + "/");
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_EQ(EnsureFolder(folder + "SingleImg/"), folder + "SingleImg/");
    struct stat made {};
    EXPECT_EQ(stat((odd + "/SingleImg").constData(), &made), 0);

    // The inner folder goes first because rmdir takes only empty ones. The process then stands in
    // a removed folder.
    ASSERT_EQ(rmdir((odd + "/SingleImg").constData()), 0);
    ASSERT_EQ(rmdir(odd.constData()), 0);
    EXPECT_EQ(WorkingFolder(), QString());
}

TEST(DatedFolder, JoinsWithOneSeparatorAndNeverNamesTheRoot) {
    EXPECT_EQ(DatedFolder("/a", "20250713"), "/a/20250713/");
    EXPECT_EQ(DatedFolder("/a/", "20250713"), "/a/20250713/");
    EXPECT_EQ(DatedFolder("rel/", "20250713_0905"), "rel/20250713_0905/");
    // Joining an empty folder plainly would give "/20250713/", directly under the root.
    EXPECT_EQ(DatedFolder("", "20250713"), QString());
}

} // namespace
