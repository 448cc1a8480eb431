#include "core/Logging.h"

namespace {
// Made before main and so destroyed after the handlers that std::atexit runs (a function-local
// static made later would be gone by then). Info and above by default: debug stays off.
const QLoggingCategory kApp("tessora.app", QtInfoMsg);
const QLoggingCategory kSettings("tessora.settings", QtInfoMsg);
const QLoggingCategory kFiles("tessora.files", QtInfoMsg);
const QLoggingCategory kControl("tessora.control", QtInfoMsg);
const QLoggingCategory kPortal("tessora.portal", QtInfoMsg);
} // namespace

const QLoggingCategory &lcApp() {
    return kApp;
}
const QLoggingCategory &lcSettings() {
    return kSettings;
}
const QLoggingCategory &lcFiles() {
    return kFiles;
}
const QLoggingCategory &lcControl() {
    return kControl;
}
const QLoggingCategory &lcPortal() {
    return kPortal;
}
