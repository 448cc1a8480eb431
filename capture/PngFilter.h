#pragma once

#include <cstddef>
#include <cstdint>

// Turns a row of 0xXXRRGGBB words into packed R, G, B bytes.
void XrgbToRgbRow(const uint32_t *pixels, size_t count, uint8_t *rgb);

// Turns a row of 0xAARRGGBB words (not premultiplied) into packed R, G, B, A bytes.
void ArgbToRgbaRow(const uint32_t *pixels, size_t count, uint8_t *rgba);

// PNG filter type 4 (Paeth) of one row of pixelBytes-byte pixels (3: RGB, 4: RGBA): out[i] =
// raw[i] - Paeth(left, up, upper left). prior is the unfiltered row above (all zero for the first
// row). bytes = pixelBytes * width.
void PaethFilterRow(const uint8_t *raw, const uint8_t *prior, uint8_t *out, size_t bytes,
                    size_t pixelBytes = 3);

// PNG filter type 1 (Sub): out[i] = raw[i] - left.
void SubFilterRow(const uint8_t *raw, uint8_t *out, size_t bytes, size_t pixelBytes = 3);
// PNG filter type 2 (Up): out[i] = raw[i] - up.
void UpFilterRow(const uint8_t *raw, const uint8_t *prior, uint8_t *out, size_t bytes);

// The usual guess of how well a filtered row compresses: the sum of its bytes taken as signed
// values, without sign. Smaller is better.
uint32_t FilteredRowCost(const uint8_t *filtered, size_t bytes);
