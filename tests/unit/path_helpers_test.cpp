#include "settings/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
        EXPECT_EQ(EnsureFolder(path), c.usable ? path : QString());
        EXPECT_EQ(QFileInfo(path).isDir(), c.usable);
    }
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
    ASSERT_TRUE(QDir::setCurrent(previous));
    EXPECT_EQ(result, "relative/");
    EXPECT_TRUE(made);
}

} // namespace
