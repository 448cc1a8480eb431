// The control socket's server under callers that misbehave or come all at once, and a second copy
// of the program that takes the socket over when the first ends.
#include "control/ControlChannel.h"
#include "control/plain/CommandClient.h"
#include "control/plain/ControlProtocol.h"
#include "control/plain/ControlSocketPlace.h"
#include "control/plain/ExitCodes.h"
#include "core/UniqueFd.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A display of its own, so that no running program's socket is in reach.
const QByteArray kDisplay = QByteArray(":control-test-") + QByteArray::number(getpid());

// Each test has a private runtime folder of its own as $XDG_RUNTIME_DIR.
class ControlServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_EQ(chmod(Runtime().c_str(), 0700), 0);
        setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    std::string Runtime() const { return QFile::encodeName(runtime_.path()).toStdString(); }

    // Runs calls in threads of their own while this thread serves the program's event loop.
    static std::vector<int> CallAtOnce(std::vector<std::function<int()>> calls) {
        std::vector<std::future<int>> results;
        for (auto &call : calls)
            results.push_back(std::async(std::launch::async, std::move(call)));
        for (auto &result : results) {
            while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        std::vector<int> statuses;
        for (auto &result : results)
            statuses.push_back(result.get());
        return statuses;
    }
    static int Call(Command command) {
        return CallAtOnce({[command] { return SendCommand(command, kDisplay.toStdString()); }})
            .front();
    }

    // Connections that never say anything, made while this thread serves the program.
    static std::vector<UniqueFd> Silent(int count) {
        const std::string path = FindControlSocketPlace(kDisplay.toStdString(), false).socketPath;
        std::vector<UniqueFd> silent;
        CallAtOnce({[&] {
            for (int i = 0; i < count; ++i) {
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, path.data(), path.size());
                UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
                if (connect(fd.get(), reinterpret_cast<const sockaddr *>(&address),
                            sizeof address) == 0)
                    silent.push_back(std::move(fd));
            }
            return 0;
        }});
        return silent;
    }

    QTemporaryDir runtime_;
};

TEST_F(ControlServerTest, ABoxOpenPastTheRequestDeadlineLeavesTheProgramsFilesAlone) {
    // A failed capture's box is shown after the reply and may stay open for long; meanwhile the
    // program's other descriptors must stay its own.
    int boxes = 0;
    std::vector<UniqueFd> kept;
    ControlChannel channel(
        kDisplay,
        [&](Command) {
            CommandReply reply = CommandReply::Failed(QStringLiteral("no folder"));
            if (boxes > 0)
                return reply;
            reply.afterReply = [&] {
                ++boxes;
                for (int i = 0; i < 8; ++i)
                    kept.emplace_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
                QEventLoop box;
                QTimer::singleShot(ControlProtocol::kRequestTimeout +
                                       std::chrono::milliseconds(800),
                                   &box, &QEventLoop::quit);
                box.exec();
            };
            return reply;
        },
        [](const QString &text) { ADD_FAILURE() << text.toStdString(); });
    EXPECT_EQ(Call(Command::Capture), ExitCode::CommandFailed);
    while (boxes == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (UniqueFd &fd : kept) {
        EXPECT_NE(fcntl(fd.get(), F_GETFD), -1)
            << "descriptor " << fd.get() << " was closed under the program";
        fd.Reset();
    }
    EXPECT_EQ(Call(Command::Capture), ExitCode::CommandFailed);
}

TEST_F(ControlServerTest, EveryCallerIsServedBehindManySilentConnections) {
    std::atomic<int> served = 0;
    ControlChannel channel(
        kDisplay,
        [&](Command) {
            ++served;
            return CommandReply::Done();
        },
        [](const QString &text) { ADD_FAILURE() << text.toStdString(); });
    // Connections that say nothing (a stuck script, or one still starting) take places first.
    const std::vector<UniqueFd> silent = Silent(150);
    ASSERT_EQ(silent.size(), 150u);
    std::vector<std::function<int()>> calls(
        80, [] { return SendCommand(Command::Show, kDisplay.toStdString()); });
    const std::vector<int> statuses = CallAtOnce(std::move(calls));
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), ExitCode::Success), 80);
    EXPECT_EQ(served, 80);
}

TEST_F(ControlServerTest, ASecondCopyTakesTheSocketOverWhenTheFirstEnds) {
    std::vector<std::string> heard;
    auto handler = [&heard](std::string who) {
        return [&heard, who](Command) {
            heard.push_back(who);
            return CommandReply::Done();
        };
    };
    const auto nothingToTell = [](const QString &text) { ADD_FAILURE() << text.toStdString(); };
    auto first = std::make_unique<ControlChannel>(kDisplay, handler("first"), nothingToTell);
    EXPECT_FALSE(first->AnotherCopyListens());
    ControlChannel second(kDisplay, handler("second"), nothingToTell);
    EXPECT_TRUE(second.AnotherCopyListens());
    QSignalSpy tookOver(&second, &ControlChannel::TookOver);
    EXPECT_EQ(Call(Command::Show), ExitCode::Success);
    first.reset();
    ASSERT_TRUE(tookOver.wait(10000));
    EXPECT_FALSE(second.AnotherCopyListens());
    EXPECT_EQ(Call(Command::Show), ExitCode::Success);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ControlServerTest, WhyNoCommandLineIsOfferedIsToldOnce) {
    // A display name too long for a socket's name leaves no place to listen.
    const QByteArray display(":" + QByteArray(120, '7'));
    std::vector<QString> told;
    ControlChannel channel(
        display, [](Command) { return CommandReply::Done(); },
        [&told](const QString &text) { told.push_back(text); });
    QTest::qWait(300);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told.front().contains(QString::fromLatin1(display))) << told.front().toStdString();
    EXPECT_FALSE(told.front().startsWith(QLatin1String("tessora:")));
}

TEST_F(ControlServerTest, AClientFindsTheProgramThatListensWithoutARuntimeFolder) {
    // The program was started where $XDG_RUNTIME_DIR is not set (a plain X session); the caller
    // has one (a desktop session's terminal), or the reverse.
    int served = 0;
    unsetenv("XDG_RUNTIME_DIR");
    ControlChannel channel(
        kDisplay,
        [&served](Command) {
            ++served;
            return CommandReply::Done();
        },
        [](const QString &text) { ADD_FAILURE() << text.toStdString(); });
    setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    EXPECT_EQ(Call(Command::Show), ExitCode::Success);
    // The display named as the X library also names it.
    const std::string unixDisplay = "unix" + kDisplay.toStdString();
    EXPECT_EQ(CallAtOnce({[&] { return SendCommand(Command::Show, unixDisplay); }}).front(),
              ExitCode::Success);
    EXPECT_EQ(served, 2);
}

TEST_F(ControlServerTest, ASocketTheUserDoesNotOwnIsNeverSpokenTo) {
    if (getuid() != 0)
        GTEST_SKIP() << "only root can give a socket to another user";
    const std::string path = FindControlSocketPlace(kDisplay.toStdString(), false).socketPath;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address),
              0);
    ASSERT_EQ(listen(listener.get(), 8), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(SendCommand(Command::Capture, kDisplay.toStdString()), ExitCode::NotRunning);
    EXPECT_FALSE(UniqueFd(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC)))
        << "the call connected to it";
}

} // namespace
