/*
 * Checks how files are written where the file system offers only hidden temporary files, and that
 * no such file stays behind. The disabled test holds the checks and asserts that /proc is absent.
 * The other test, run as root, starts this same program under unshare with an empty tmpfs over
 * /proc, filters it to the disabled test, and judges the child's exit code and output. The writer
 * helper records the folder's listing in mid-write, when the temporary file can be seen.
 */
#include "core/PlatformError.h"
#include "platform/SafeFileWrite.h"
#include "support/FolderHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Writes text, noting what the folder held meanwhile.
ContentWriter Writing(const QByteArray &text, const QString &folder, QStringList &seen) {
    // The list is captured by reference and must outlive the returned writer; text and folder are
    // copied.
    return [text, folder, &seen](QIODevice &out) {
        seen = Entries(folder);
        // A failed assertion here leaves only this lambda, so the write and the test go on.
        ASSERT_EQ(out.write(text), text.size());
    };
}

QString Numbered(const QString &base, int tries) {
    // With base "shot", 0 gives shot.txt and 1 gives shot_1.txt.
    return tries == 0 ? base + ".txt" : base + "_" + QString::number(tries) + ".txt";
}

const QRegularExpression kTempName(QStringLiteral("^\\.tessora-[0-9A-Za-z]{12}\\.tmp$"));

// Where a file system cannot make unnamed files, the temporary file is a hidden one, which is
// gone again on every way out. Runs without /proc (unnamed files are then never linked in).
TEST(SafeFileWriteWithoutUnnamedFiles, DISABLED_HiddenTemporaryFilesNeverOutliveAWrite) {
    ASSERT_FALSE(QFile::exists("/proc/self/fd"));
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    QFile::link(folder + "victim", folder + "shot.txt"); // a link leading nowhere at the name
    QStringList seen;
    EXPECT_EQ(WriteNewFile(
                  folder, [](int n) { return Numbered("shot", n); }, Writing("one", folder, seen)),
              "shot_1.txt");
    // The link and the temporary file: shot_1.txt must not show before its content is complete.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(kTempName.match(seen.filter(".tessora-").value(0)).hasMatch())
        << seen.join(",").toStdString();
    WriteReplacingFile(folder, "shot_1.txt", Writing("two", folder, seen));
    EXPECT_THROW(WriteNewFile(
                     folder, [](int n) { return Numbered("shot", n); },
                     [](QIODevice &) { throw EPlatformError("disk full"); }),
                 EPlatformError);
    EXPECT_EQ(Entries(folder), (QStringList{"shot.txt", "shot_1.txt"}));
    EXPECT_EQ(Contents(folder + "shot_1.txt"), "two");
    EXPECT_FALSE(QFile::exists(folder + "victim"));
}

TEST(SafeFileWrite, HiddenTemporaryFilesWorkWhereFilesCannotBeUnnamed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "hiding /proc needs a mount namespace of our own (root)";
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare is missing";
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The shell receives the program's path as $0, so spaces in it do no harm. Private propagation
    // keeps the tmpfs inside the child's namespace.
    child.start(unshare,
                {"--mount", "--propagation", "private", "sh", "-c",
                 "mount -t tmpfs none /proc && exec \"$0\" --gtest_also_run_disabled_tests "
                 "--gtest_filter=SafeFileWriteWithoutUnnamedFiles.*",
                 QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (output.contains("unshare:") || output.contains("mount:"))
        GTEST_SKIP() << "no mount namespace here: " << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches no test also exits with 0, so the count of passed tests is checked
    // too.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
