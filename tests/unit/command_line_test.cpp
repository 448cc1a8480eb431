/*
 * Checks the rules that carry a command from the program's arguments to a running copy.
 * ParseCommandLine turns arguments into an action, RequestLine and CommandFromRequestLine turn a
 * command into a line and back, and ControlProtocol does the same for the reply. DisplayTag and
 * IsPrivateFolder are tested for the naming and the folder of the control socket. Most tests walk
 * a table of cases; only the last one touches the file system, in a temporary folder.
 */
#include "control/CommandLine.h"
#include "control/plain/ControlProtocol.h"
#include "control/plain/ControlSocketPlace.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Action = ParsedCommandLine::Action;

// Splits at spaces and drops empty parts, so "" stands for a start without arguments and no
// argument can contain a space. The program's own name is not part of the list.
ParsedCommandLine Parse(const QString &line) {
    return ParseCommandLine(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

TEST(ParseCommandLine, ChoosesWhatTheArgumentsAskFor) {
    // Values may follow an option after a space or after "=", and help wins over a command given
    // with it: "-h --capture" shows the help.
    const struct {
        QString arguments;
        Action action;
        Command command;
        QByteArray display;
    } cases[] = {
        // A start as ever, also with the toolkit's own options (a session restores with -session).
        {"", Action::StartProgram, {}, {}},
        {"-session 1234abcd -reverse", Action::StartProgram, {}, {}},
        {"-platform=offscreen -style fusion", Action::StartProgram, {}, {}},
        {"-display :7", Action::StartProgram, {}, ":7"},
        {"--help", Action::ShowHelp, {}, {}},
        {"-h --capture", Action::ShowHelp, {}, {}},
        {"--version", Action::ShowVersion, {}, {}},
        {"--capture", Action::SendCommand, Command::Capture, {}},
        {"--series start", Action::SendCommand, Command::SeriesStart, {}},
        {"--series=stop", Action::SendCommand, Command::SeriesStop, {}},
        {"--series toggle", Action::SendCommand, Command::SeriesToggle, {}},
        {"--clipboard on", Action::SendCommand, Command::ClipboardOn, {}},
        {"--clipboard=off", Action::SendCommand, Command::ClipboardOff, {}},
        {"--clipboard toggle", Action::SendCommand, Command::ClipboardToggle, {}},
        {"--show", Action::SendCommand, Command::Show, {}},
        {"--quit", Action::SendCommand, Command::Quit, {}},
        // The display a command goes to may be named as the program's start names it.
        {"-display :3.0 --capture", Action::SendCommand, Command::Capture, ":3.0"},
        {"--capture --display=:4", Action::SendCommand, Command::Capture, ":4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.toStdString());
        const ParsedCommandLine parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_TRUE(parsed.error.isEmpty());
        // Other rows leave the command as {}, which is value 0 and a real command, so comparing it
        // there would mean nothing.
        if (c.action == Action::SendCommand) {
            EXPECT_EQ(parsed.command, c.command);
        }
        EXPECT_EQ(parsed.display, c.display);
    }
}

TEST(ParseCommandLine, RefusesWhatItDoesNotKnowSayingWhat) {
    // An option is not taken as the value of the one before it, so "--series --capture" complains
    // about --series. Two commands are refused even if they are the same; for those rows the name
    // is empty, which any text contains, so only a non-empty message is required.
    const struct {
        QString arguments;
        QString named; // the argument or option the message must name
    } cases[] = {
        {"--captur", "--captur"},
        {"picture.png", "picture.png"},
        {"-capture", "-capture"},
        {"--series", "--series"},
        {"--series begin", "--series"},
        {"--series --capture", "--series"},
        {"--clipboard=yes", "--clipboard"},
        {"--capture=now", "--capture"},
        {"--show --quit", ""},
        {"--capture --capture", ""},
        {"-display", "-display"},
        {"--capture -", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.toStdString());
        const ParsedCommandLine parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.action, Action::Refuse);
        EXPECT_FALSE(parsed.error.isEmpty());
        EXPECT_TRUE(parsed.error.contains(c.named)) << parsed.error.toStdString();
    }
}

TEST(RequestLine, EveryCommandTravelsAsALineThatNamesItBack) {
    // Counts from 0 up to Quit, so it covers every command only while the values have no gaps and
    // Quit stays last.
    for (int i = 0; i <= int(Command::Quit); ++i) {
        const Command command = Command(i);
        const QByteArray line = QByteArray::fromStdString(std::string(RequestLine(command)));
        ASSERT_FALSE(line.isEmpty());
        EXPECT_EQ(CommandFromRequestLine(line.toStdString()), command);
        // Near misses are not commands.
        EXPECT_FALSE(CommandFromRequestLine((line + " ").toStdString()));
        // Matching is exact: case counts, and a trailing space or newline must be gone before the
        // call.
        EXPECT_FALSE(CommandFromRequestLine(line.toUpper().toStdString()));
        EXPECT_FALSE(CommandFromRequestLine((line + "\n").toStdString()));
    }
    EXPECT_FALSE(CommandFromRequestLine(""));
}

TEST(ControlProtocol, RepliesKeepTheirTextWholeAndAnythingElseIsNoReply) {
    // Holds slashes, a line break and characters outside ASCII, so a reply cut at its first line
    // or altered in its bytes would show.
    const std::string failure = "/a/b に書き込めません: 理由\n二行目";
    const auto decoded = ControlProtocol::DecodeReply(ControlProtocol::EncodeReply(false, failure));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->ok);
    EXPECT_EQ(decoded->text, failure);
    const auto done = ControlProtocol::DecodeReply(
        ControlProtocol::EncodeReply(true, "/p/20260101_000000_000.png"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->ok);
    EXPECT_EQ(done->text, "/p/20260101_000000_000.png");
    // None of these is taken as a reply: not the empty text, not a bare word in either case, and
    // not an ERROR line with nothing behind it.
    for (const std::string_view junk : {"", "OK", "ok\n", "ERROR\n"})
        EXPECT_FALSE(ControlProtocol::DecodeReply(junk)) << junk;
}

TEST(DisplayTag, OneServerOneNameAndNothingThatLeavesTheFolder) {
    // The screen number is dropped, as ":0" and ":0.1" are the same server, and "unix:3.1" is the
    // local ":3". Each slash becomes an underscore, so "../x:1" turns into ".._x:1", a plain file
    // name that cannot climb out of its folder.
    const struct {
        std::string display;
        std::string tag;
    } cases[] = {
        {":0", ":0"},
        {":0.1", ":0"},
        {"localhost:10.0", "localhost:10"},
        {"unix:3.1", ":3"},
        {"", "none"},
        {"../x:1", ".._x:1"},
        {"/tmp/.X11-unix/X5", "_tmp_.X11-unix_X5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(DisplayTag(c.display), c.tag);
    }
}

TEST(IsPrivateFolder, OnlyTheUsersOwnFolderThatNoOneElseMayEnter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = QFile::encodeName(dir.path()).toStdString();
    // The link leads to the folder that passes, so its refusal can only come from being a link.
    const std::string closed = base + "/closed", open = base + "/open", link = base + "/link";
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // mkdir's mode is reduced by the umask, so chmod sets the group's rights for certain. Read and
    // enter for the group alone are enough to be refused.
    ASSERT_EQ(chmod(open.c_str(), 0750), 0);
    ASSERT_EQ(symlink(closed.c_str(), link.c_str()), 0);
    EXPECT_TRUE(IsPrivateFolder(closed, getuid()));
    EXPECT_FALSE(IsPrivateFolder(open, getuid()));
    EXPECT_FALSE(IsPrivateFolder(link, getuid())) << "a link could be turned elsewhere";
    // The same folder that passed above fails for another user id, so the owner is checked as well
    // as the mode.
    EXPECT_FALSE(IsPrivateFolder(closed, getuid() + 1));
    EXPECT_FALSE(IsPrivateFolder(base + "/missing", getuid()));
}

} // namespace
