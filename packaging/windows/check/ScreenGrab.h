#pragma once

#include <QImage>

// The whole virtual screen as GDI's BitBlt of the screen DC sees it.
QImage GrabScreen();
