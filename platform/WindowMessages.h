#pragma once

#include <QtGlobal>

// Window messages of the clipboard viewer chain, as the frame dispatches them.
constexpr unsigned WM_CREATE = 0x0001;
constexpr unsigned WM_DRAWCLIPBOARD = 0x0308;
constexpr unsigned WM_CHANGECBCHAIN = 0x030D;

struct TMessage {
    unsigned Msg = 0;
    quintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};

// A window that receives messages.
class MessageTarget {
public:
    virtual void Dispatch(TMessage &message) = 0;

protected:
    ~MessageTarget() = default;
};

using HWND = MessageTarget *;

inline quintptr ToWParam(HWND window) {
    return reinterpret_cast<quintptr>(window);
}
inline qintptr ToLParam(HWND window) {
    return qintptr(reinterpret_cast<quintptr>(window));
}
inline HWND WindowFromParam(quintptr value) {
    return reinterpret_cast<HWND>(value);
}
