#pragma once

class DesktopControl;
class FrameWindow;

// Offers the commands that go beyond the frame's own toolbar (slide saving, a run's PDF, the
// hotkey dialog) in the strip's context menu and the tray menu. Call once
// both exist; the entries reach control, so they may be used only while it lives.
void OfferExtraCommands(FrameWindow &frame, DesktopControl &control);
