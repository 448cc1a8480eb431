/*
 * Checks where settings and captures are kept for a given executable, and which folders the frame
 * then makes. The first tests build a small machine in a temporary folder and pass its paths to
 * ChooseSettingsPlace, whose result also feeds MakeSettingsFolder. Another sets environment
 * variables around CurrentUserFolders, and the last starts a frame twice on the same ini path to
 * compare default folders with configured ones.
 */
#include "settings/SettingsPlace.h"
#include "support/FrameFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A machine in a temporary folder: an executable's folder, a shared system folder, a link to it,
// and one user's configuration and pictures folders.
class SettingsPlaceTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body. The executables are never created, so the tests
    // pass paths whose folder exists but whose file does not.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char *folder : {"portable", "system/bin", "home/.config"})
            ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
        // By its spelling, linked-bin lies outside system; only following the link shows that it
        // belongs there.
        ASSERT_TRUE(QFile::link(Path("system/bin"), Path("linked-bin")));
        user_.configHome = Path("home/.config");
        user_.picturesFolder = Path("home/Pictures");
        user_.systemFolders = {Path("system")};
    }

    QString Path(const QString &name) const { return dir_.path() + "/" + name; }
    // Returns void because ASSERT_TRUE needs it; a failure leaves this helper but not the calling
    // test.
    void Touch(const QString &name) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir_;
    UserFolders user_;
};

TEST_F(SettingsPlaceTest, APortableCopyKeepsItsSettingsBesideItselfAndUsesTheWorkingFolder) {
    const SettingsPlace place = ChooseSettingsPlace(Path("portable/tessora"), user_);
    EXPECT_EQ(place.settingsFile, Path("portable/tessora.ini"));
    EXPECT_TRUE(place.captureRoot.isEmpty());
}

TEST_F(SettingsPlaceTest, ACopyInASystemFolderUsesTheUsersFoldersWhateverItMayWrite) {
    Touch("system/bin/tessora.ini"); // even a file left there by someone is not this user's
    const QString configFile = Path("home/.config/tessora/tessora.ini");
    const QString picturesRoot = Path("home/Pictures/Tessora/");
    for (const char *executable : {"system/bin/tessora", "linked-bin/tessora"}) {
        SCOPED_TRACE(executable);
        const SettingsPlace place = ChooseSettingsPlace(Path(executable), user_);
        EXPECT_EQ(place.settingsFile, configFile);
        EXPECT_EQ(place.captureRoot, picturesRoot);
    }
}

TEST_F(SettingsPlaceTest, TheSettingsFolderIsMadeOnlyForTheUsersConfiguration) {
    MakeSettingsFolder(ChooseSettingsPlace(Path("system/bin/tessora"), user_));
    EXPECT_TRUE(QFileInfo(Path("home/.config/tessora")).isDir());
    // Only the folder is expected, not an ini file inside it.
    EXPECT_FALSE(QFileInfo::exists(Path("home/.config/tessora/tessora.ini")));

    MakeSettingsFolder(ChooseSettingsPlace(Path("portable/tessora"), user_));
    EXPECT_EQ(QDir(Path("portable")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Saves the old value before Set overwrites it. An empty optional means the variable was
    // unset, which differs from being set to an empty string.
    ScopedEnv(const char *name, const std::optional<QByteArray> &value)
        : name_(name),
          previous_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                    : std::nullopt) {
        Set(value);
    }
    ~ScopedEnv() { Set(previous_); }

private:
    void Set(const std::optional<QByteArray> &value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    // The pointer is kept, not copied, so the name must outlive this object; string literals do.
    const char *name_;
    std::optional<QByteArray> previous_;
};

TEST(CurrentUserFolders, TakesAnAbsoluteXdgConfigHomeElseTheHomesConfigFolder) {
    QTemporaryDir home;
    // Declared after home, so HOME is restored before the temporary folder is deleted.
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    const struct {
        std::optional<QByteArray> xdgConfigHome;
        QString expected;
    } cases[] = {
        {"/elsewhere/config", "/elsewhere/config"},
        {std::nullopt, home.path() + "/.config"},
        {"", home.path() + "/.config"},
        {"relative/config", home.path() + "/.config"}, // invalid, so ignored
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xdgConfigHome.value_or("(unset)").toStdString());
        // Restored at the end of each pass, so no case inherits the value of the one before.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        const UserFolders user = CurrentUserFolders();
        EXPECT_EQ(user.configHome, c.expected);
        EXPECT_TRUE(user.picturesFolder.startsWith(home.path()))
            << user.picturesFolder.toStdString();
        EXPECT_TRUE(user.systemFolders.contains("/usr"));
    }
}

TEST(InstalledFrame, MakesItsDefaultFoldersUnderThePicturesFolder) {
    ScopedTempCurrentDir cwd;
    // The closing slash matters because folder names are appended directly, giving
    // Pictures/Tessora/SingleImg/.
    const QString root = cwd.File("Pictures/Tessora") + "/"; // neither level exists yet
    {
        FrameFixture fixture(cwd.File("config.ini"), root);
        EXPECT_EQ(fixture.frame->SaveDir_SnglCapture, root + "SingleImg/");
        EXPECT_EQ(fixture.frame->SaveDir_SeriesCapture, root + "SeriesImg/");
        EXPECT_EQ(fixture.frame->SaveDir_ClipboardCapture, root + "ClipBrdImg/");
        for (const char *name : {"SingleImg", "SeriesImg", "ClipBrdImg"}) {
            EXPECT_TRUE(QFileInfo(root + name).isDir()) << name;
            EXPECT_FALSE(QFileInfo::exists(cwd.File(name))) << name;
        }
    }
    // The first frame is gone by now; clearing its folders lets the last check show whether the
    // second one makes them again.
    ASSERT_TRUE(QDir(cwd.File("Pictures")).removeRecursively());

    // Folders of the user's own choosing leave the pictures folder alone.
    ASSERT_TRUE(QDir(cwd.Path()).mkdir("mine"));
    QFile ini(cwd.File("config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    const QString mine = cwd.File("mine") + "/";
    // One arg call replaces all three %1 markers, so every capture kind shares the same folder.
    ini.write(QString("[Capture]\nSaveDir_SnglCapture=%1\nSaveDir_SeriesCapture=%1\n"
                      "SaveDir_ClipboardCapture=%1\n")
                  .arg(mine)
                  .toUtf8());
    // Closing flushes the text to disk before the frame is built on this file.
    ini.close();
    FrameFixture fixture(cwd.File("config.ini"), root);
    EXPECT_EQ(fixture.frame->SaveDir_SnglCapture, mine);
    EXPECT_FALSE(QFileInfo::exists(cwd.File("Pictures")));
}

} // namespace
