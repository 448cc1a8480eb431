#pragma once

class QWidget;

// Makes the window take clicks only within its shape (QWidget::setMask), also where a compositor
// picks the window under the pointer: XWayland passes on only a window's input shape, never its
// shape, so without this the whole rectangle takes the clicks there. On an X server clicks
// already follow the shape, and an input shape equal to it changes nothing. Call it after each
// setMask, once the window exists.
void MakeInputFollowShape(QWidget &window);
