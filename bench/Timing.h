#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

// CPU time of all threads of this process (helper threads included): what a piece of work costs
// whatever the machine's load.
inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The median of times in seconds, in milliseconds; 0 for none. Medians, because on a busy
// machine a few runs wait very long for a core.
inline double MedianMs(std::vector<double> seconds) {
    if (seconds.empty())
        return 0;
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2] * 1e3;
}
