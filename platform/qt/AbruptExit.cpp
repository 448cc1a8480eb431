#include "platform/qt/AbruptExit.h"

#include "core/Logging.h"

#include <cstdlib>
#include <exception>

namespace {

// Made before main, so that it outlives the handler below. Whatever the action uses on its way
// must outlive it too: no holder made on first use later on, since exit() destroys those before
// it runs the handlers registered earlier.
std::function<void()> armedAction;

extern "C" void RunArmedAction() {
    std::function<void()> action;
    std::swap(action, armedAction);
    if (!action)
        return;
    try {
        action();
    } catch (const std::exception &error) {
        qCWarning(lcApp) << error.what();
    } catch (...) {
        // No box can be shown any more; the process ends anyway.
    }
}

} // namespace

AbruptExitAction::AbruptExitAction(std::function<void()> action) {
    armedAction = std::move(action);
    [[maybe_unused]] static const bool registered = std::atexit(RunArmedAction) == 0;
}

AbruptExitAction::~AbruptExitAction() {
    armedAction = nullptr;
}
