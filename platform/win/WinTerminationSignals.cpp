#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <mutex>

#include <windows.h>

namespace {

std::atomic<bool> terminationRequested{false};
std::mutex watcherMutex;
std::function<void()> *currentRequest = nullptr; // under watcherMutex

// Runs on a thread of the system's own: the request is handed to the event loop's thread.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    terminationRequested = true;
    const std::lock_guard lock(watcherMutex);
    if (!currentRequest || !QCoreApplication::instance())
        return FALSE; // the default: the process ends
    QMetaObject::invokeMethod(QCoreApplication::instance(), *currentRequest, Qt::QueuedConnection);
    return TRUE;
}

// Ctrl+C, Ctrl+Break and the closing of the console the program was started from. A window's
// own close request (WM_CLOSE, as taskkill sends it) reaches the frame through the toolkit.
class ConsoleEvents final : public TerminationSignals {
public:
    explicit ConsoleEvents(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {
        {
            const std::lock_guard lock(watcherMutex);
            currentRequest = &onRequest_;
        }
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    }
    ~ConsoleEvents() override {
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
        const std::lock_guard lock(watcherMutex);
        currentRequest = nullptr;
    }
    ConsoleEvents(const ConsoleEvents &) = delete;
    ConsoleEvents &operator=(const ConsoleEvents &) = delete;

private:
    std::function<void()> onRequest_;
};

} // namespace

std::unique_ptr<TerminationSignals> WatchTerminationSignals(std::function<void()> onRequest) {
    return std::make_unique<ConsoleEvents>(std::move(onRequest));
}

bool TerminationRequested() {
    return terminationRequested;
}
