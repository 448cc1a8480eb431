#pragma once

#include "platform/WindowMessages.h"

#include <memory>

// The system's chain of clipboard viewers. The head of the chain gets WM_DRAWCLIPBOARD at every
// change of the clipboard and passes it on to the next viewer.
class ClipboardChain {
public:
    virtual ~ClipboardChain() = default;
    // Makes viewer the head of the chain; returns the former head (the next viewer), or null.
    virtual HWND SetClipboardViewer(HWND viewer) = 0;
    // Takes remove out of the chain; next is the viewer that followed it.
    virtual bool ChangeClipboardChain(HWND remove, HWND next) = 0;
    // Delivers a message to a window and returns its result.
    virtual qintptr SendMessageW(HWND target, unsigned message, quintptr wParam,
                                 qintptr lParam) = 0;
};

std::unique_ptr<ClipboardChain> CreateClipboardChain();
