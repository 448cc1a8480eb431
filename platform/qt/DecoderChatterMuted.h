#pragma once

#include <memory>

// While alive, the lines picture decoders print about the picture being read (the toolkit's
// image-reading warnings, the PNG library's "libpng error:" written straight to the standard
// error stream) are dropped: the caller reports an unreadable picture itself, in Japanese.
// Everything else written meanwhile, by any thread, still reaches the standard error stream,
// held back until the decode ends.
class DecoderChatterMuted {
public:
    DecoderChatterMuted();
    ~DecoderChatterMuted();
    DecoderChatterMuted(const DecoderChatterMuted &) = delete;
    DecoderChatterMuted &operator=(const DecoderChatterMuted &) = delete;

private:
    struct Capture;
    std::unique_ptr<Capture> capture_;
};
