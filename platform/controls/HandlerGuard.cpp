#include "platform/controls/HandlerGuard.h"

#include "core/PlatformError.h"
#include "platform/MessageService.h"

#include <exception>

void RunHandler(MessageService &messages, const std::function<void()> &handler) {
    try {
        handler();
    } catch (const EPlatformError &error) {
        messages.ShowException(error.Message());
    } catch (const std::exception &error) {
        messages.ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // An error of no known kind carries no message: the box is shown empty.
        messages.ShowException(QString());
    }
}
