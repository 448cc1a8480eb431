/*
 * Checks what TIniFile does to a settings file, byte for byte, using real files in a temporary
 * folder that each test gets for itself. The usual path is to put known bytes on disk, build a
 * TIniFile over them, read or queue writes, call UpdateFile and compare the file with the expected
 * bytes. Operations that could hang, or that must run without root's rights, happen in a forked
 * child, which reports back through a pipe or its exit status. The parent then inspects the folder
 * for changed, replaced or left-over entries.
 */
#include "core/PlatformError.h"
#include "core/UniqueFd.h"
#include "settings/IniFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::string_view_literals;

namespace {

const QString kSection = QStringLiteral("Capture");

// The length comes from the view, so NUL bytes inside the text are kept. A table row that holds a
// NUL needs the sv suffix, because a plain literal turned into a string_view ends at its first
// NUL.
QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Writes the byte order mark FF FE and then each 16-bit unit with its low byte first: ä (U+00E4)
// becomes E4 00, and a character beyond U+FFFF goes out as its two surrogates, four bytes in all.
QByteArray Utf16Le(const QString &text) {
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// GoogleTest builds a new fixture object for each test, so dir_ starts empty every time and is
// removed with its contents when the object is destroyed.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path(const QString &name = "settings.ini") const { return dir_.path() + "/" + name; }

    // Opening with WriteOnly empties an existing file first, and the QFile destructor flushes and
    // closes it before the caller goes on. The ASSERT macros return from this function only, so a
    // caller carries on after a failure here.
    static void Put(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that is absent or cannot be opened gives the same empty array as an empty file, so
    // tests that must tell these apart ask QFileInfo::exists as well.
    static QByteArray Get(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A settings file holding exactly these bytes.
    TIniFile FileWith(const QByteArray &bytes) {
        // Each call overwrites the same path, so finish with one returned TIniFile before asking
        // for the next.
        Put(Path(), bytes);
        return TIniFile(Path());
    }

    QTemporaryDir dir_;
};

// Each row looks up K in section Capture. The default DEF marks "not found", which keeps it apart
// from a key that is present but empty: "K=" must give an empty string, while a missing K gives
// DEF. Blanks are trimmed before one matching pair of quotes is removed, so blanks inside the
// quotes survive.
TEST_F(IniFileTest, ReadsTextLikeTheProfileFunctions) {
    const QString def = "DEF";
    const struct {
        const char *name;
        std::string_view file;
        QString expected;
    } cases[] = {
        {"absent file section", "[Other]\nK=v\n", def},
        {"absent key", "[Capture]\nX=1\n", def},
        {"empty value", "[Capture]\nK=\n", ""},
        {"blank value", "[Capture]\nK= \t \n", ""},
        {"blanks around names and value", " \t[ \tCapture\t ] \n \tK \t= \t/a b/ \t\n", "/a b/"},
        {"names without regard to case", "[cAPTURE]\nk=v\n", "v"},
        {"double quotes", "[Capture]\nK=\"  q \"\n", "  q "},
        {"single quotes", "[Capture]\nK= 'q' \n", "q"},
        {"quotes that do not match", "[Capture]\nK=\"q'\n", "\"q'"},
        {"one pair of quotes only", "[Capture]\nK=\"\"q\"\"\n", "\"q\""},
        {"a lone quote", "[Capture]\nK=\"\n", "\""},
        {"'=' and ';' in the value", "[Capture]\nK=a=b ;c\n", "a=b ;c"},
        {"comment lines", "[Capture]\n;K=c\n \t; K=d\nK=v\n", "v"},
        {"only a comment", "[Capture]\n  ;K=c\n", def},
        {"first of duplicate keys", "[Capture]\nK=1\nk=2\n", "1"},
        {"first of duplicate sections", "[Capture]\nX=1\n[capture]\nK=2\n", def},
        {"key before any section", "K=v\n[Capture]\n", def},
        {"key of the next section", "[Capture]\n[Other]\nK=v\n", def},
        {"text after the header", "[Capture] ; note\nK=v\n", "v"},
        {"a line without '='", "[Capture]\nK\n", def},
        {"a '[' line without ']' is an entry", "[Capture]\n[Other\nK=v\n", "v"},
        {"CR line ends", "[Capture]\rA=1\rK=v\rB=2\r", "v"},
        {"CRLF line ends", "[Capture]\r\nK=v\r\nB=2\r\n", "v"},
        {"LF line ends", "[Capture]\nK=v\nB=2\n", "v"},
        {"no final line end", "[Capture]\nK=v", "v"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[Capture]\nK=v\n", "v"},
        {"UTF-8 text", "[Capture]\nK=/home/\xE3\x83\xA6\xE3\x83\xBC/\n", "/home/ユー/"},
        {"invalid UTF-8 and NULs elsewhere", "\xFF\xC3\n[Capture]\n\xFE\x80=x\0\0\nA=\0\nK=v\n"sv,
         "v"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileWith(Bytes(c.file)).ReadString(kSection, "K", def), c.expected);
    }
}

// The limit counts UTF-16 units after the quotes are removed, not bytes in the file. 2046 x's and
// an emoji make 2048 units; a cut at 2047 would leave half of the surrogate pair, so the whole
// emoji goes and 2046 units remain.
TEST_F(IniFileTest, CutsTextTo2047Characters) {
    const QString emoji = QStringLiteral("😀");
    const struct {
        const char *name;
        QString value;
        QString expected;
    } cases[] = {
        {"2047 kept", QString(2047, 'x'), QString(2047, 'x')},
        {"longer cut", QString(3000, 'x'), QString(2047, 'x')},
        {"multi-byte characters", QString(3000, QChar(0x30E6)), QString(2047, QChar(0x30E6))},
        {"no half surrogate pair", QString(2046, 'x') + emoji, QString(2046, 'x')},
        {"within quotes", '"' + QString(3000, 'x') + '"', QString(2047, 'x')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The value is stored as UTF-8, so 3000 characters of U+30E6 take 9000 bytes on disk and
        // still read back as 2047 characters.
        const QByteArray file = "[Capture]\nK=" + c.value.toUtf8() + "\n";
        EXPECT_EQ(FileWith(file).ReadString(kSection, "K", "DEF"), c.expected);
    }
}

// Out-of-range numbers must give the default and not wrap or clamp. Hex follows the same signed
// range as decimal: 0x80000000 is 2147483648 and falls outside, while -0x80000000 is exactly the
// lowest int. That lowest value is spelled -2147483647 - 1 because 2147483648 alone does not fit
// an int.
TEST_F(IniFileTest, ReadsIntegersAsDecimalOrHexWithinThirtyTwoBits) {
    const int def = 77;
    const struct {
        const char *value;
        int expected;
    } cases[] = {
        {"1000", 1000},
        {"0x3E8", 1000},
        {"0X3e8", 1000},
        {"-5", -5},
        {"+5", 5},
        {"007", 7},
        {"\"5\"", 5},
        {" 5 ", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0x7FFFFFFF", 2147483647},
        {"-0x80000000", -2147483647 - 1},
        {"2147483648", def},
        {"-2147483649", def},
        {"0x80000000", def},
        {"99999999999999999999999", def},
        {"12abc", def},
        {"abc", def},
        {"", def},
        {"0x", def},
        {"-", def},
        {"1 2", def},
        {"1.5", def},
        {"0x1G", def},
        {"\xEF\xBC\x91", def}, // a full-width digit
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const TIniFile ini = FileWith(QByteArray("[Capture]\nN=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger(kSection, "N", def), c.expected);
    }
    // Here the key is missing altogether, unlike the row with an empty value above; both end in
    // the default.
    EXPECT_EQ(FileWith("[Capture]\n").ReadInteger(kSection, "N", def), def);
}

// A value that parses as an integer is true unless it is zero, so -1 is true and 0x0 is false. The
// word "true" is no integer and gives the default.
TEST_F(IniFileTest, ReadsBooleansAsIntegers) {
    const struct {
        const char *file;
        std::optional<bool> expected; // nullopt: the default
    } cases[] = {
        {"[Capture]\nB=2\n", true},  {"[Capture]\nB=1\n", true},    {"[Capture]\nB=-1\n", true},
        {"[Capture]\nB=0\n", false}, {"[Capture]\nB=0x0\n", false}, {"[Capture]\nB=true\n", {}},
        {"[Capture]\nB=\n", {}},     {"[Capture]\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const TIniFile ini = FileWith(c.file);
        // Asking with both defaults shows whether the file or the default decided: with "B=true"
        // the two answers differ, with "B=2" both are true.
        EXPECT_EQ(ini.ReadBool(kSection, "B", true), c.expected.value_or(true));
        EXPECT_EQ(ini.ReadBool(kSection, "B", false), c.expected.value_or(false));
    }
}

// Replacing a value swaps everything after the '=' up to the line end, so "  KEY = \"old\" "
// becomes "  KEY =new" with its indent and case untouched. A new key goes straight after the
// section's last entry, ahead of blank lines and comments that follow, and copies the line end of
// the line before it.
TEST_F(IniFileTest, EditsOnlyWhatItWritesAndKeepsEveryOtherByte) {
    // One pending WriteString call; a row applies its writes in order before a single UpdateFile.
    struct Write {
        QString section;
        QString key;
        QString value;
    };
    const struct {
        const char *name;
        std::optional<std::string_view> before; // nullopt: no file
        std::vector<Write> writes;
        std::string_view after;
    } cases[] = {
        {"new file",
         std::nullopt,
         {{"Capture", "K", "v"}, {"Capture", "B", "1"}},
         "[Capture]\nK=v\nB=1\n"},
        {"empty file", "", {{"Capture", "K", "v"}}, "[Capture]\nK=v\n"},
        {"value replaced on its line, key's case kept",
         "; head\r\n[capture]\r\n  KEY = \"old\" \r\nX=1\r\n\r\n[Other]\r\nKey=o\r\n",
         {{"Capture", "Key", "new"}},
         "; head\r\n[capture]\r\n  KEY =new\r\nX=1\r\n\r\n[Other]\r\nKey=o\r\n"},
        {"missing key after the section's last entry",
         "[Capture]\nA=1\n; about Other\n\n[Other]\nB=2\n",
         {{"Capture", "N", "5"}},
         "[Capture]\nA=1\nN=5\n; about Other\n\n[Other]\nB=2\n"},
        {"missing key in an empty section",
         "[Capture]\n\n[Other]\n",
         {{"Capture", "N", "5"}},
         "[Capture]\nN=5\n\n[Other]\n"},
        {"missing section appended",
         "[Other]\r\nB=2\r\n",
         {{"Capture", "N", "5"}},
         "[Other]\r\nB=2\r\n[Capture]\r\nN=5\r\n"},
        {"CR line ends", "[Capture]\rA=1\r", {{"Capture", "N", "5"}}, "[Capture]\rA=1\rN=5\r"},
        {"mixed line ends: a new line ends like the one before it",
         "[Capture]\rA=1\r\n\n[Other]\r",
         {{"Capture", "N", "5"}},
         "[Capture]\rA=1\r\nN=5\r\n\n[Other]\r"},
        {"no final line end before an appended section",
         "[Other]\nB=2",
         {{"Capture", "N", "5"}},
         "[Other]\nB=2\n[Capture]\nN=5\n"},
        {"no final line end after the last entry",
         "[Capture]\nA=1",
         {{"Capture", "N", "5"}},
         "[Capture]\nA=1\nN=5\n"},
        {"header without a line end", "[Capture]", {{"Capture", "N", "5"}}, "[Capture]\nN=5\n"},
        {"first of duplicate keys",
         "[Capture]\nK=1\nK=2\n",
         {{"Capture", "K", "9"}},
         "[Capture]\nK=9\nK=2\n"},
        {"first of duplicate sections",
         "[Capture]\nA=1\n[Other]\n[Capture]\nK=2\n",
         {{"Capture", "K", "9"}},
         "[Capture]\nA=1\nK=9\n[Other]\n[Capture]\nK=2\n"},
        {"the last write of a key wins",
         "",
         {{"Capture", "K", "1"}, {"Capture", "K", "2"}},
         "[Capture]\nK=2\n"},
        {"value with '=' and ';' written as it is",
         "[Capture]\nK=x\n",
         {{"Capture", "K", "a=b;c"}},
         "[Capture]\nK=a=b;c\n"},
        {"UTF-8 byte order mark and invalid bytes kept",
         "\xEF\xBB\xBF\xFF junk \xC3\n[Capture]\n\xFE=\0\nK=\xFE\n"sv,
         {{"Capture", "K", "ä"}},
         "\xEF\xBB\xBF\xFF junk \xC3\n[Capture]\n\xFE=\0\nK=\xC3\xA4\n"sv},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row left its file at this path. Without the removal, a row with no "before"
        // would edit that file instead of making a new one.
        QFile::remove(Path());
        if (c.before)
            Put(Path(), Bytes(*c.before));
        // Built only after the starting bytes are on disk, so the object sees this row's file.
        TIniFile ini(Path());
        for (const Write &w : c.writes)
            ini.WriteString(w.section, w.key, w.value);
        ini.UpdateFile();
        EXPECT_EQ(Get(Path()), Bytes(c.after));
    }
}

// Keys new to the file appear in the order in which they were written, and the lowest int must
// come out with all its digits.
TEST_F(IniFileTest, WritesBooleansAndIntegersAsDecimalText) {
    TIniFile ini(Path());
    ini.WriteBool(kSection, "T", true);
    ini.WriteBool(kSection, "F", false);
    ini.WriteInteger(kSection, "N", -2147483647 - 1);
    ini.WriteInteger(kSection, "M", 1000);
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), "[Capture]\nT=1\nF=0\nN=-2147483648\nM=1000\n");
}

// The encoding found in the file has to be kept on writing: UTF-8 text put into a UTF-16 file
// would make it unreadable. The emoji checks that surrogate pairs pass both ways, and N lands
// before the comment because it follows the last entry.
TEST_F(IniFileTest, Utf16LeFileStaysUtf16Le) {
    Put(Path(), Utf16Le("[Capture]\r\nK=ä\r\n; ü\r\n"));
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(kSection, "K", "DEF"), "ä");
    ini.WriteString(kSection, "K", "/ü/😀/");
    ini.WriteInteger(kSection, "N", 5);
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), Utf16Le("[Capture]\r\nK=/ü/😀/\r\nN=5\r\n; ü\r\n"));
    // A new object reads from the disk, so these values cannot come from writes still held in
    // memory by the first one.
    const TIniFile reread(Path());
    EXPECT_EQ(reread.ReadString(kSection, "K", "DEF"), "/ü/😀/");
    EXPECT_EQ(reread.ReadInteger(kSection, "N", 0), 5);
}

TEST_F(IniFileTest, ReadingNeverCreatesOrChangesTheFile) {
    {
        // The inner scope destroys the object before the existence check, so neither UpdateFile
        // without pending writes nor the destructor may create the file.
        TIniFile ini(Path());
        EXPECT_EQ(ini.FileName(), Path());
        EXPECT_EQ(ini.ReadString(kSection, "K", "DEF"), "DEF");
        ini.UpdateFile(); // nothing pending
    }
    EXPECT_FALSE(QFileInfo::exists(Path()));

    // The odd spacing and the quotes would be lost if the file were written out again from parsed
    // values, so equal bytes show that it was left alone.
    const QByteArray original = "[Capture]\r\nK = 'v' \r\n";
    Put(Path(), original);
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(kSection, "K", "DEF"), "v");
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), original);
}

// Until UpdateFile, pending values live only in the object: its own reads already see "new", while
// the file still holds "old".
TEST_F(IniFileTest, WritesReachTheDiskOnlyOnUpdateFile) {
    Put(Path(), "[Capture]\nK=old\n");
    TIniFile ini(Path());
    ini.WriteString(kSection, "K", "new");
    ini.WriteInteger(kSection, "N", 1);
    EXPECT_EQ(Get(Path()), "[Capture]\nK=old\n");
    EXPECT_EQ(ini.ReadString(kSection, "K", "DEF"), "new");
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), "[Capture]\nK=new\nN=1\n");
}

// The message names the file by its full native path.
void ExpectWriteError(TIniFile &ini, const QString &absolutePath) {
    try {
        ini.UpdateFile();
        // Reached only when UpdateFile returns normally. An exception of another type is not
        // caught here and fails the test by leaving it.
        ADD_FAILURE() << "no error";
    } catch (const EPlatformError &error) {
        EXPECT_EQ(error.Message(), QDir::toNativeSeparators(absolutePath) + " に書き込めません");
    }
}

TEST_F(IniFileTest, FileThatCannotBeWrittenRaisesTheError) {
    // Two ways in which the parent folder cannot be used: the first does not exist, the second
    // names a device as if it were a folder. Neither may lead to a file or folder being made.
    for (const QString &path : {Path("missing/settings.ini"), QString("/dev/null/settings.ini")}) {
        SCOPED_TRACE(path.toStdString());
        TIniFile ini(path);
        ini.WriteBool(kSection, "B", true);
        ExpectWriteError(ini, path);
        EXPECT_FALSE(QFileInfo::exists(path));
    }

    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow. ExpectWriteError records failures without throwing for them, so that step is
    // still reached when the message is wrong.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    TIniFile relative("missing/settings.ini");
    relative.WriteBool(kSection, "B", true);
    // The object was given a relative name, yet the error has to show the absolute path.
    ExpectWriteError(relative, QFileInfo(Path("missing/settings.ini")).absoluteFilePath());
    ASSERT_TRUE(QDir::setCurrent(previous));
}

// A value is one line: a pasted line break would start a stray line or a key of its own.
TEST_F(IniFileTest, LineBreaksInAValueNeverReachTheFileAsLines) {
    TIniFile ini = FileWith("[Capture]\nSaveDir=/old/\nN=1\n");
    // CR and LF are dropped and the rest is joined: "/pics\r\nThresholdSimilarity=5\n" is stored
    // as "/picsThresholdSimilarity=5", all of it still the value of SaveDir.
    ini.WriteString(kSection, "SaveDir", "/pics\r\nThresholdSimilarity=5\n");
    ini.WriteString(kSection, "New", "a\rb\n");
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), "[Capture]\nSaveDir=/picsThresholdSimilarity=5\nN=1\nNew=ab\n");
    // The default of -1 shows that the text after the pasted break did not become a key.
    const TIniFile reread(Path());
    EXPECT_EQ(reread.ReadInteger(kSection, "ThresholdSimilarity", -1), -1);
}

// Folder names that are not valid UTF-8 come back to the same bytes, in UTF-8 and UTF-16 files.
TEST_F(IniFileTest, BytesThatAreNotUtf8KeepTheirValueThroughReadAndWrite) {
    // Four kinds of invalid UTF-8: a lone E9, the byte FF that UTF-8 never uses, a C3 whose second
    // byte is missing, and ED A0 80, which encodes a surrogate.
    const QByteArray folder = "/data/caf\xE9/\xFF\xC3(\xED\xA0\x80/";
    TIniFile ini = FileWith("[Capture]\nK=" + folder + "\n");
    const QString value = ini.ReadString(kSection, "K", "DEF");
    // U+FFFD would stand for every bad byte alike, and the original bytes could not be restored on
    // writing.
    EXPECT_FALSE(value.contains(QChar::ReplacementCharacter));
    ini.WriteString(kSection, "K", value);
    ini.WriteString(kSection, "Copy", value);
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), "[Capture]\nK=" + folder + "\nCopy=" + folder + "\n");

    // In a UTF-16 file the raw bytes cannot be stored as they are, so here the string itself must
    // come back unchanged.
    TIniFile utf16 = FileWith(Utf16Le("[Capture]\r\n"));
    utf16.WriteString(kSection, "K", value);
    utf16.UpdateFile();
    EXPECT_EQ(TIniFile(Path()).ReadString(kSection, "K", "DEF"), value);
}

// The outcome of building a TIniFile for path in a child process, which is killed when it takes
// longer than the deadline: "blocked", or the defaults it read and whether its write failed.
QString ReadAndWriteInChild(const QString &path) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    // The UniqueFd objects are made before the fork, so parent and child each hold both ends and
    // each must close the one it does not use.
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    const pid_t child = fork();
    if (child == 0) {
        readEnd.Reset();
        TIniFile ini(path);
        QByteArray outcome = ini.ReadString(kSection, "K", "DEF").toUtf8() + " " +
                             QByteArray::number(ini.ReadInteger(kSection, "N", 7));
        ini.WriteString(kSection, "K", "new");
        try {
            ini.UpdateFile();
            outcome += " written";
        } catch (const EPlatformError &error) {
            outcome += error.Message() == path + " に書き込めません" ? " refused" : " other error";
        }
        (void)!write(writeEnd.get(), outcome.constData(), size_t(outcome.size()));
        // Leaves without running destructors or exit handlers: the child has a copy of the
        // fixture, and destroying its QTemporaryDir would delete the folder that the parent still
        // uses.
        _exit(0);
    }
    // While the parent keeps a write end open, the pipe never reports its end, and the read below
    // would wait forever if the child died without writing.
    writeEnd.Reset();
    int status = 0;
    const QDeadlineTimer deadline(30000);
    // Polls every 20 ms for up to 30 seconds, since a plain waitpid would hang along with a
    // blocked child. The outcome is a few bytes and fits in the pipe, so the child can finish
    // before anything is read.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(child, SIGKILL);
            // Collects the killed child so that it does not remain as a zombie.
            waitpid(child, &status, 0);
            return "blocked";
        }
        QThread::msleep(20);
    }
    // A child that ended before its write leaves the pipe empty, read returns 0 and the result is
    // "child died".
    char buffer[256] = {};
    const ssize_t got = read(readEnd.get(), buffer, sizeof buffer - 1);
    return got > 0 ? QString::fromUtf8(buffer, got) : QString("child died");
}

// Only a regular file, or a link to one, of at most 1 GiB is read; anything else is unreadable
// at once (no waiting on a FIFO, no endless device), gives the defaults and is never written.
TEST_F(IniFileTest, SettingsThatAreNoBoundedRegularFileAreUnreadableWithoutBlocking) {
    // Nobody opens the other end of this FIFO, so an ordinary blocking open for reading would wait
    // without end.
    const QString fifo = Path("fifo.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = Path("huge.ini");
    {
        QFile file(huge); // sparse: takes no room on the disk
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 2^30 + 1 is 1073741825 bytes, one more than the largest size that is read.
        ASSERT_TRUE(file.resize((qint64(1) << 30) + 1));
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    const struct {
        const char *name;
        QString target; // the file itself when empty, else a link named after the case to it
    } cases[] = {
        {"fifo.ini", {}},          {"link-to-fifo.ini", fifo},
        {"zero.ini", "/dev/zero"}, {"urandom.ini", "/dev/urandom"},
        {"huge.ini", {}},          {"folder.ini", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.name);
        // Rows without a target name an entry already made above; the others get a link, to check
        // that the kind of file is judged by what the link leads to.
        if (!c.target.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.target, path));
        }
        // DEF and 7 are the defaults passed in the child, and "refused" means that UpdateFile
        // threw the expected message for this path.
        EXPECT_EQ(ReadAndWriteInChild(path), "DEF 7 refused");
    }
    // The refused write must leave the big file at its full size and the link still pointing at
    // the device.
    EXPECT_EQ(QFileInfo(huge).size(), (qint64(1) << 30) + 1);
    EXPECT_EQ(QFileInfo(Path("zero.ini")).symLinkTarget(), "/dev/zero");
}

// A link the user made (settings kept elsewhere) is written through, and a missing target is
// made, also at the end of a chain of relative links.
TEST_F(IniFileTest, OwnLinkIsWrittenThroughAndItsMissingTargetMade) {
    // chain.ini leads to dangling.ini, which leads to kept/real.ini. Each relative target counts
    // from the folder of the link that holds it, and the last one does not exist yet.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("kept"));
    ASSERT_TRUE(QFile::link("kept/real.ini", Path("dangling.ini")));
    ASSERT_EQ(symlink("dangling.ini", QFile::encodeName(Path("chain.ini")).constData()), 0);
    Put(Path("kept/existing.ini"), "[Other]\nx=1\n");
    ASSERT_TRUE(QFile::link(Path("kept/existing.ini"), Path("linked.ini")));
    for (const char *name : {"chain.ini", "linked.ini"}) {
        SCOPED_TRACE(name);
        TIniFile ini(Path(name));
        ini.WriteInteger(kSection, "N", 5);
        ini.UpdateFile();
        // Renaming a new file over the link would turn the link into a regular file and leave its
        // target without the new value.
        EXPECT_TRUE(QFileInfo(Path(name)).isSymLink());
    }
    EXPECT_EQ(Get(Path("kept/real.ini")), "[Capture]\nN=5\n");
    EXPECT_EQ(Get(Path("kept/existing.ini")), "[Other]\nx=1\n[Capture]\nN=5\n");
    EXPECT_TRUE(QFileInfo(Path("dangling.ini")).isSymLink());
    // The hidden entries are listed too, so a temporary file left beside the target would show
    // here.
    EXPECT_EQ(QDir(Path("kept")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"existing.ini", "real.ini"}));
}

// In a folder that others can write, an entry that another user put at the settings file's name
// (a link to the user's own file, a file of theirs) is neither followed nor replaced; the user's
// own file there is replaced as usual.
TEST_F(IniFileTest, EntriesOfOtherUsersInASharedFolderAreNeitherFollowedNorReplaced) {
    // Giving a file to another user takes root. The test then acts as root on its own files, and
    // id 65534 plays the other user.
    if (geteuid() != 0)
        GTEST_SKIP() << "entries of another user can only be made as root";
    const QString victim = Path("victim.txt");
    Put(victim, "the user's own file");
    const QString shared = Path("shared");
    const struct {
        const char *name;
        mode_t mode;
    } folders[] = {{"world-writable", 0777}, {"sticky", 01777}, {"group-writable", 0775}};
    for (const auto &folder : folders) {
        SCOPED_TRACE(folder.name);
        const QString at = shared + folder.name;
        ASSERT_TRUE(QDir().mkdir(at));
        // The mode is set separately because mkdir is subject to the umask, which could strip the
        // write bits for group and others that this test depends on.
        ASSERT_EQ(chmod(QFile::encodeName(at).constData(), folder.mode), 0);
        ASSERT_TRUE(QFile::link(victim, at + "/link.ini"));
        // lchown changes the owner of the link itself; chown would follow it and give away
        // victim.txt instead.
        ASSERT_EQ(lchown(QFile::encodeName(at + "/link.ini").constData(), 65534, 65534), 0);
        Put(at + "/theirs.ini", "[Capture]\nK=theirs\n");
        ASSERT_EQ(chown(QFile::encodeName(at + "/theirs.ini").constData(), 65534, 65534), 0);
        Put(at + "/mine.ini", "[Capture]\nK=mine\n");
        // The first two belong to the other user and must be refused; mine.ini belongs to the
        // runner and new.ini does not exist yet, so both must be written in the same folder.
        for (const char *name : {"link.ini", "theirs.ini", "mine.ini", "new.ini"}) {
            SCOPED_TRACE(name);
            TIniFile ini(at + "/" + name);
            ini.WriteString(kSection, "K", "new");
            if (QByteArray(name) == "link.ini" || QByteArray(name) == "theirs.ini")
                ExpectWriteError(ini, at + "/" + name);
            else
                EXPECT_NO_THROW(ini.UpdateFile());
        }
        EXPECT_TRUE(QFileInfo(at + "/link.ini").isSymLink());
        EXPECT_EQ(Get(at + "/theirs.ini"), "[Capture]\nK=theirs\n");
        EXPECT_EQ(Get(at + "/mine.ini"), "[Capture]\nK=new\n");
        EXPECT_EQ(Get(at + "/new.ini"), "[Capture]\nK=new\n");
        // Lists every kind of entry, hidden ones included, so that neither a left-over temporary
        // file nor a missing entry goes unnoticed.
        EXPECT_EQ(QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                     QDir::System),
                  (QStringList{"link.ini", "mine.ini", "new.ini", "theirs.ini"}));
    }
    // A write that followed link.ini would have changed this file, which root can always write.
    EXPECT_EQ(Get(victim), "the user's own file");
}

// Permission tests: root ignores permission bits, so as root the operation runs in a child
// process that has become the user nobody. The operation's result is its exit status.
class IniFilePermissionTest : public IniFileTest {
protected:
    // The base version has to run first, as it checks the temporary folder that these tests change
    // the mode of.
    void SetUp() override {
        IniFileTest::SetUp();
        const passwd *nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
    }
    void TearDown() override {
        // Some tests leave the folder at 0555. An ordinary user could then not delete its entries,
        // so the owner's rights return before QTemporaryDir cleans up.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Makes the path belong to whoever runs the operation.
    void GiveToRunner(const QString &path) {
        // Only root needs this: files made by an ordinary user already belong to the one who runs
        // the operation.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(QFile::encodeName(path).constData(), uid_, gid_), 0);
        }
    }

    void SetMode(const QString &path, mode_t mode) {
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    // Without root the operation runs directly in this process. With root its result passes
    // through the exit status, which holds eight bits, so operations have to return small
    // non-negative numbers.
    int RunUnprivileged(const std::function<int()> &operation) {
        if (geteuid() != 0)
            return operation();
        const pid_t child = fork();
        if (child == 0) {
            // The group must change first, because once the user id is given up the process may no
            // longer change its group.
            if (setgid(gid_) != 0 || setuid(uid_) != 0)
                _exit(90);
            // _exit skips the destructors of the copied fixture, so the child does not remove the
            // folder under the parent.
            _exit(operation());
        }
        int status = 0;
        waitpid(child, &status, 0);
        // 90 means the switch of user failed and 91 that a signal ended the child. Both lie
        // outside the 0 to 2 of WriteAndUpdate, so they cannot pass for a result.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
    }

    // 0: written; 1: the expected error; 2: another message.
    static int WriteAndUpdate(const QString &path) {
        TIniFile ini(path);
        ini.WriteString(kSection, "K", "new");
        try {
            ini.UpdateFile();
            return 0;
        } catch (const EPlatformError &error) {
            return error.Message() == path + " に書き込めません" ? 1 : 2;
        }
    }

    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

TEST_F(IniFilePermissionTest, ReadOnlyFileInReadOnlyFolderIsLeftIntact) {
    const QByteArray original = "[Capture]\nK=old\n";
    Put(Path(), original);
    // Modes are set after the file is made, since an ordinary user could no longer create it once
    // the folder is 0555. That mode also lets user nobody enter the folder, which QTemporaryDir
    // makes for its owner alone.
    SetMode(Path(), 0444);
    SetMode(dir_.path(), 0555);
    EXPECT_EQ(RunUnprivileged([this] { return WriteAndUpdate(Path()); }), 1);
    EXPECT_EQ(Get(Path()), original);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
}

TEST_F(IniFilePermissionTest, WritableFileInReadOnlyFolderIsWrittenInPlace) {
    Put(Path(), "[Capture]\nK=old\n");
    // Without this, a run as root would leave the file with root as owner, and mode 0644 would
    // deny writing to nobody.
    GiveToRunner(Path());
    SetMode(Path(), 0644);
    // The folder refuses new files, so replacing through a temporary file is impossible and
    // success can only come from writing into the existing one.
    SetMode(dir_.path(), 0555);
    EXPECT_EQ(RunUnprivileged([this] { return WriteAndUpdate(Path()); }), 0);
    EXPECT_EQ(Get(Path()), "[Capture]\nK=new\n");
}

// A file that exists but cannot be read must not be replaced by one holding only our keys.
TEST_F(IniFilePermissionTest, UnreadableFileIsNotOverwritten) {
    const QByteArray original = "[Other]\nkeep=me\n";
    Put(Path(), original);
    GiveToRunner(Path());
    // 0200 lets the owner write but not read. With the folder open to everyone, a replacement
    // would succeed, so the refusal has to come from the failed read.
    SetMode(Path(), 0200);
    SetMode(dir_.path(), 0777);
    EXPECT_EQ(RunUnprivileged([this] { return WriteAndUpdate(Path()); }), 1);
    // An ordinary user needs the read permission back before the bytes can be compared.
    SetMode(Path(), 0600);
    EXPECT_EQ(Get(Path()), original);
}

// Checks that size alone changes nothing: the file is about 55 MB, with one line of 10 million
// bytes and a value of 5 million that must be found behind it.
TEST_F(IniFileTest, LargeFileWithLongLines) {
    QByteArray file = "[Capture]\n";
    const QByteArray filler = "Filler=" + QByteArray(90, 'x') + "\n";
    // Each filler line is 98 bytes, and all of them repeat the same key, so the lookup of K has to
    // pass over some 400,000 entries.
    while (file.size() < 40'000'000)
        file += filler;
    file += QByteArray(10'000'000, 'y'); // one long line without '='
    file += "\nK=" + QByteArray(5'000'000, 'z') + "\nLast=1\n[Other]\nO=2\n";
    TIniFile ini = FileWith(file);
    EXPECT_EQ(ini.ReadString(kSection, "K", "DEF"), QString(2047, 'z'));
    EXPECT_EQ(ini.ReadInteger(kSection, "Last", 0), 1);
    EXPECT_EQ(ini.ReadInteger(kSection, "Missing", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Other", "O", 0), 2);
    ini.WriteInteger(kSection, "N", 5);
    ini.WriteInteger(kSection, "Last", 3);
    ini.UpdateFile();
    const QByteArray tail = "\nLast=1\n[Other]\nO=2\n";
    ASSERT_TRUE(file.endsWith(tail));
    // Reading K cut it to 2047 characters, but the expected file keeps all 5 million, because K
    // was not written. Only the tail differs: Last changes in place and N follows it, before
    // [Other].
    const QByteArray expected = file.chopped(tail.size()) + "\nLast=3\nN=5\n[Other]\nO=2\n";
    EXPECT_TRUE(Get(Path()) == expected); // not EXPECT_EQ: 50 MB would be printed on failure
}

// The first duplicate counts for reading and writing alike, and the other 9,999 must stay as they
// were.
TEST_F(IniFileTest, TenThousandDuplicates) {
    QByteArray keys = "[Capture]\n";
    QByteArray sections;
    for (int i = 0; i < 10'000; ++i) {
        keys += "K=" + QByteArray::number(i) + "\n";
        sections += "[Capture]\nS=" + QByteArray::number(i) + "\n";
    }
    TIniFile duplicateKeys = FileWith(keys);
    EXPECT_EQ(duplicateKeys.ReadInteger(kSection, "K", -1), 0);
    duplicateKeys.WriteInteger(kSection, "K", 42);
    duplicateKeys.WriteInteger(kSection, "N", 1);
    duplicateKeys.UpdateFile();
    // "\nK=0\n" occurs once, as the line breaks on both sides keep it from matching K=10 or K=100.
    // N comes after the last duplicate.
    EXPECT_EQ(Get(Path()), QByteArray(keys).replace("\nK=0\n", "\nK=42\n") + "N=1\n");

    TIniFile duplicateSections = FileWith(sections);
    EXPECT_EQ(duplicateSections.ReadInteger(kSection, "S", -1), 0);
    duplicateSections.WriteInteger(kSection, "N", 1);
    duplicateSections.UpdateFile();
    // 14 is the end of the first section: "[Capture]\n" has 10 bytes and "S=0\n" has 4. The new
    // key belongs there and not in the last of the equal sections.
    EXPECT_EQ(Get(Path()), QByteArray(sections).insert(14, "N=1\n"));
}

// Whatever the bytes, a key written is read back afterwards and no byte of the file is lost.
TEST_F(IniFileTest, BinaryGarbage) {
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    QRandomGenerator random(20240501);
    // The prefixes cover no byte order mark, UTF-16LE and UTF-8. Random sizes also give UTF-16
    // files of odd length, whose last byte is half a unit.
    for (const QByteArray &prefix :
         {QByteArray(), QByteArray("\xFF\xFE"), QByteArray("\xEF\xBB\xBF")}) {
        for (int round = 0; round < 20; ++round) {
            QByteArray garbage = prefix;
            const int size = int(random.bounded(1, 200'000));
            for (int i = 0; i < size; ++i)
                garbage.append(char(random.bounded(256)));
            garbage += QByteArray(1000, '\0');
            TIniFile ini = FileWith(garbage);
            (void)ini.ReadString(kSection, "K", "DEF");
            (void)ini.ReadInteger(kSection, "N", 0);
            ini.WriteString(kSection, "K", "v");
            ini.UpdateFile();
            const TIniFile reread(Path());
            EXPECT_EQ(reread.ReadString(kSection, "K", "DEF"), "v");
            // Where the new key lands depends on the garbage, so no exact bytes can be given here;
            // a file shorter than before would mean that some were dropped.
            EXPECT_GE(Get(Path()).size(), garbage.size());
        }
    }
}

} // namespace
