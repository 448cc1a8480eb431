/*
 * Copies the screen into a bitmap whose pixels can be read through bits, then returns a deep copy
 * that does not depend on that memory. A failed step gives a null image.
 */
#include "ScreenGrab.h"

#include "platform/win/WinHandles.h"

QImage GrabScreen() {
    // Negative when a monitor lies left of the primary one, so the copy cannot start at 0.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const ScreenDc screen(GetDC(nullptr));
    if (!screen || width <= 0 || height <= 0)
        return {};
    const MemoryDc memory(CreateCompatibleDC(screen.get()));
    void *bits = nullptr;
    const GdiBitmap bitmap = TopDownRgb32Section(screen.get(), width, height, &bits);
    if (!memory || !bitmap || !bits)
        return {};
    {
        const Selection selected(memory.get(), bitmap.get());
        if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), left, top,
                    SRCCOPY | CAPTUREBLT))
            return {};
        // GDI may batch drawing, so it must finish before bits is read directly.
        GdiFlush();
    }
    // A DIB's 32-bit pixels are B, G, R, unused: QImage's RGB32 on a little-endian machine.
    return QImage(static_cast<const uchar *>(bits), width, height, width * 4, QImage::Format_RGB32)
        .copy();
}
