#include "platform/qt/AbruptExit.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

std::function<void()> &ArmedAction() {
    static std::function<void()> action;
    return action;
}

extern "C" void RunArmedAction() {
    std::function<void()> action;
    std::swap(action, ArmedAction());
    if (!action)
        return;
    try {
        action();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
        // No box can be shown any more; the process ends anyway.
    }
}

} // namespace

AbruptExitAction::AbruptExitAction(std::function<void()> action) {
    // The holder is made before the handler is registered, so it is destroyed after the handler
    // has run.
    ArmedAction() = std::move(action);
    [[maybe_unused]] static const bool registered = std::atexit(RunArmedAction) == 0;
}

AbruptExitAction::~AbruptExitAction() {
    ArmedAction() = nullptr;
}
