// Checks the Windows file backends on a real Windows file system (run under Wine by
// scripts/windows-e2e): new files never replace an entry and take numbered names, a replacing
// write keeps a read-only file, a failed write leaves nothing, a killed writer's leftovers go,
// reads refuse what is no regular file, and every name may be Japanese.
//
//   file_backends_check FOLDER   FOLDER: an empty folder to work in
#include "core/NumberedName.h"
#include "core/PlatformError.h"
#include "platform/AppendToOwnFile.h"
#include "platform/RegularFileRead.h"
#include "platform/SafeFileWrite.h"
#include "settings/OverwriteInPlace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <cstdio>
#include <functional>

namespace {

// Check counts here; the totals give the last line printed and the exit code.
int passed = 0;
int failed = 0;

// A failed check is counted and the run goes on, so one failure can bring down later checks that
// build on the same files.
void Check(bool ok, const char *what) {
    ++(ok ? passed : failed);
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
}

// The bytes are captured by value, because the writer is called after the argument here may be
// gone.
ContentWriter Writes(const QByteArray &bytes) {
    return [bytes](QIODevice &device) { device.write(bytes); };
}

// A failed read gives a marker that no check expects, so it cannot pass for an empty or matching
// file.
QByteArray Content(const QString &path) {
    const RegularFileRead read = ReadRegularFile(path, 1 << 20);
    return read.outcome == RegularFileRead::Read ? read.bytes : QByteArray("<unreadable>");
}

// Only EPlatformError counts as the expected failure; any other exception goes through and ends
// the program.
bool Throws(const std::function<void()> &action) {
    try {
        action();
    } catch (const EPlatformError &) {
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[]) {
    // 2 tells a wrong call from failed checks, which end with 1.
    if (argc != 2)
        return 2;
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // The slash at the end matters: paths below are made by plain joining, folder + name.
    const QString folder = root.filePath(QStringLiteral("保存先")) + u'/';
    QDir().mkpath(folder);
    // A temporary file a killed writer left, and a file of the user's that looks alike.
    const QString leftover = folder + QStringLiteral(".tessora-abcdEFGH1234.tmp");
    // It shares the leftover's beginning and ending but has 4 characters between them, not 12, so
    // the clean-up must match more than those two parts.
    const QString usersOwn = folder + QStringLiteral(".tessora-mine.tmp");
    for (const QString &path : {leftover, usersOwn}) {
        // Closed at the end of each round; Windows could refuse to remove a file that is still
        // open.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }

    // Number 0 gives 写真.png without a suffix, 1 gives 写真_1.png.
    const auto names = [](int i) { return NumberedName(QStringLiteral("写真"), ".png", i); };
    const QString first = WriteNewFile(folder, names, Writes("one"));
    Check(first == QStringLiteral("写真.png") && Content(folder + first) == "one",
          "a new file takes the first name");
    Check(!QFile::exists(leftover) && QFile::exists(usersOwn),
          "the first write removes only a killed writer's temporary file");
    const QString second = WriteNewFile(folder, names, Writes("two"));
    Check(second == QStringLiteral("写真_1.png") && Content(folder + first) == "one" &&
              Content(folder + second) == "two",
          "a taken name is never replaced: the next numbered name is used");
    // Takes number 2, so the next write has to pass over it to 3. The folder stays, and later
    // checks use it as the entry that is no regular file.
    QDir(folder).mkdir(NumberedName(QStringLiteral("写真"), ".png", 2));
    Check(WriteNewFile(folder, names, Writes("three")) == QStringLiteral("写真_3.png"),
          "a folder at a name keeps it");
    // Hidden entries count too, or a temporary file left hidden would go unnoticed.
    const int before =
        int(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size());
    // && runs the failing write first and lists the folder after it, for comparison with the count
    // taken before.
    Check(
        Throws([&] {
            WriteNewFile(folder, names,
                         [](QIODevice &) { throw EPlatformError(QStringLiteral("disk full")); });
        }) &&
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() ==
                before,
        "a failed write leaves nothing behind");

    const QString settings = QStringLiteral("設定.ini");
    WriteReplacingFile(folder, settings, Writes("old"));
    WriteReplacingFile(folder, settings, Writes("new"));
    Check(Content(folder + settings) == "new", "a replacing write replaces");
    // Without the owner's write permission, Qt sets the read-only attribute on Windows.
    QFile::setPermissions(folder + settings, QFile::ReadOwner);
    Check(Throws([&] { WriteReplacingFile(folder, settings, Writes("lost")); }) &&
              Content(folder + settings) == "new",
          "a read-only file is not replaced");
    // Writable again, as the next check overwrites this same file.
    QFile::setPermissions(folder + settings, QFile::ReadOwner | QFile::WriteOwner);

    // The order tests the cutting: 16 bytes are written, then 5. Without it the file would read
    // "shortace, longer".
    Check(OverwriteInPlace(folder + settings, "in place, longer") &&
              Content(folder + settings) == "in place, longer" &&
              OverwriteInPlace(folder + settings, "short") && Content(folder + settings) == "short",
          "a file is overwritten in place, longer and shorter");
    Check(!OverwriteInPlace(folder + QStringLiteral("写真_2.png"), "x"),
          "a folder is not overwritten in place");

    Check(ReadRegularFile(folder + QStringLiteral("ない.png"), 100).outcome ==
              RegularFileRead::Absent,
          "a missing file reads as absent");
    Check(ReadRegularFile(folder + QStringLiteral("写真_2.png"), 100).outcome ==
              RegularFileRead::Unreadable,
          "a folder is not read");
    // NUL names a device in any folder. Absent or Unreadable will both do, as long as nothing is
    // read.
    Check(ReadRegularFile(QStringLiteral("NUL"), 100).outcome != RegularFileRead::Read,
          "a device is not read");
    // The file holds 3 bytes and the limit is 2: it is refused whole, not cut to "on".
    Check(ReadRegularFile(folder + first, 2).outcome == RegularFileRead::Unreadable,
          "a file larger than asked for is not read");

    const QString record = folder + QStringLiteral("記録.txt");
    {
        // The block ends the file's ownership, so the next one opens the record afresh and must
        // keep its lines.
        const std::unique_ptr<OwnAppendFile> file = AppendToOwnFile(record);
        // An empty file counts as ending its line, so the first line needs no break before it.
        Check(file && file->EndsLine(), "a new record file is made");
        if (file) {
            file->AppendLine("first");
            file->AppendLine("second");
        }
    }
    {
        const std::unique_ptr<OwnAppendFile> file = AppendToOwnFile(record);
        if (file)
            file->AppendLine("third");
        // "first\n" is 6 bytes, which also shows that the line break is a single byte on Windows;
        // appending does not move where Start reads from.
        Check(file && file->Start(6) == "first\n", "a record file shows how it begins");
    }
    Check(Content(record) == "first\nsecond\nthird\n", "lines are appended whole, in order");
    Check(!AppendToOwnFile(folder + QStringLiteral("写真_2.png")), "a folder is not appended to");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
