#pragma once

#include <functional>

// Number of threads that share a ParallelRun: the calling thread plus the pool's helpers.
int ParallelRunThreads();

// Runs task(0) .. task(count - 1) on the calling thread and, when threads > 1, on up to
// threads - 1 helper threads kept alive between calls. Tasks are taken in order from a shared
// counter, so uneven tasks still balance. Returns when every task has finished; the first
// exception a task threw is rethrown here. threads <= 0 means ParallelRunThreads().
void ParallelRun(int count, const std::function<void(int)> &task, int threads = 0);
