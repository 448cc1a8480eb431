#pragma once

#include <cstdlib>
#include <memory>

// Replies, errors and events from xcb are malloc'ed and must be freed with free().
struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};

template <class T> using XcbReply = std::unique_ptr<T, XcbFree>;
