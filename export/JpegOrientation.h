#pragma once

#include <QByteArray>

// How a JPEG file asks to be shown: the turn, clockwise, and whether the stored picture is first
// mirrored left to right. Cameras store the sensor's rows as they came and record the holding of
// the camera in the Exif orientation tag instead of turning the pixels.
struct JpegOrientation {
    int clockwiseDegrees = 0; // 0, 90, 180 or 270
    bool mirrored = false;    // flipped left to right before the turn
};

// The orientation the Exif block (APP1) of a JPEG file's bytes records; upright when there is
// none or it is malformed.
JpegOrientation JpegOrientationOf(const QByteArray &bytes);
