#pragma once

class QWidget;

// Places a secondary window centred over the main window, not left of or above the work area of
// the main window's monitor. Done once, when the window is first shown; later showings keep the
// place the user left it at. Should the window manager map it elsewhere of its own accord, it is
// moved once more when it first appears.
void PlaceOverMainForm(QWidget &window, const QWidget &mainForm);
