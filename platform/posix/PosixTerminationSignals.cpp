#include "platform/TerminationSignals.h"

#include "core/UniqueFd.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, for the handler: a signal handler may do no more than write(2).
volatile sig_atomic_t signalPipeWriteEnd = -1;
volatile sig_atomic_t terminationRequested = 0;

extern "C" void OnTerminationSignal(int signal) {
    terminationRequested = 1;
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

// A pipe whose read end wakes the event loop.
class SelfPipeSignals final : public TerminationSignals {
public:
    explicit SelfPipeSignals(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return; // the signals keep their default reaction
        readEnd_ = UniqueFd(ends[0]);
        writeEnd_ = UniqueFd(ends[1]);
        signalPipeWriteEnd = writeEnd_.get();
        notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &action, &previous_[i]);
    }

    ~SelfPipeSignals() override {
        if (!readEnd_)
            return;
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        signalPipeWriteEnd = -1;
        notifier_.reset();
    }

private:
    void Drain() {
        char bytes[16];
        while (::read(readEnd_.get(), bytes, sizeof bytes) > 0) {
        }
        onRequest_();
    }

    std::function<void()> onRequest_;
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

bool TerminationRequested() {
    return terminationRequested != 0;
}

std::unique_ptr<TerminationSignals> WatchTerminationSignals(std::function<void()> onRequest) {
    return std::make_unique<SelfPipeSignals>(std::move(onRequest));
}
