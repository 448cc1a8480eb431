// The screen cast's restore token lives in a [Wayland] section of its own; a file that never had
// one is left as it was.
#include "core/PlatformError.h"
#include "settings/WaylandSettings.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WaylandSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("tessora.ini");
    const QByteArray capture = "[Capture]\r\nAutoSaveIntarval=200\r\n";

    void SetUp() override { Write(capture); }
    void Write(const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Bytes() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(WaylandSettingsTest, KeptReplacedAndDroppedBesideTheFramesSettings) {
    EXPECT_EQ(ReadScreenCastRestoreToken(path), QString());
    // No token before and none given: the file is not touched.
    KeepScreenCastRestoreToken(path, QString());
    EXPECT_EQ(Bytes(), capture);

    KeepScreenCastRestoreToken(path, QStringLiteral("a4fdef20-8300-432b"));
    EXPECT_EQ(Bytes(), capture + "[Wayland]\r\nScreenCastRestoreToken=a4fdef20-8300-432b\r\n");
    KeepScreenCastRestoreToken(path, QStringLiteral("9f1a4f5a"));
    EXPECT_EQ(ReadScreenCastRestoreToken(path), QStringLiteral("9f1a4f5a"));
    KeepScreenCastRestoreToken(path, QString());
    EXPECT_EQ(ReadScreenCastRestoreToken(path), QString());
    EXPECT_TRUE(Bytes().startsWith(capture));
}

TEST_F(WaylandSettingsTest, AFileThatCannotBeWrittenSaysSo) {
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder)); // a folder where the file should be
    EXPECT_THROW(KeepScreenCastRestoreToken(folder, QStringLiteral("token")), EPlatformError);
}

} // namespace
