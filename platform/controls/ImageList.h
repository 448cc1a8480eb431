#pragma once

#include <QIcon>
#include <QPixmap>

// The toolbar pictures, shared by both toolbars, in the order of their image indices:
// 0 single capture idle, 1 single capture just saved, 2 continuous capture not running,
// 3 continuous capture running, 4 clipboard switch off, 5 clipboard switch on, 6 open folder,
// 7 settings, 8 minimise, 9 maximise or restore, 10 exit. Idle pictures are sky blue, active ones
// (1, 3, 5) magenta. Designed at 32 x 32; drawn crisp at any size.
int ImageListCount();

// The picture at index; a null icon for an index outside 0 .. ImageListCount() - 1.
QIcon ImageListIcon(int index);

// The program's icon: a white camera on a sky-blue rounded square.
QIcon AppIcon();

// The program's icon drawn size x size (logical pixels, sharp on high-density screens).
QPixmap AppIconPixmap(int size);
