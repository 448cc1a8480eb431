#include "capture/ParallelRun.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Helpers stay alive between calls: waking an idle thread is cheaper than starting one.
struct HelperPool {
    HelperPool() {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        pool.setExpiryTimeout(-1);
    }
    QThreadPool pool;
};

QThreadPool &Helpers() {
    static HelperPool helpers;
    return helpers.pool;
}

// Shared by the caller and the helpers; a helper that starts after all tasks were taken holds
// it alive but touches nothing else.
struct Job {
    Job(int taskCount, const std::function<void(int)> &work) : count(taskCount), task(work) {}
    const int count;
    const std::function<void(int)> &task;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex errorMutex;
    std::exception_ptr error;

    void RunTasks() {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
            }
            if (finished.fetch_add(1) + 1 == count)
                finished.notify_all();
        }
    }

    void WaitForAll() {
        for (int done = finished.load(); done < count; done = finished.load())
            finished.wait(done);
    }
};

} // namespace

int ParallelRunThreads() {
    return std::max(1, QThread::idealThreadCount());
}

void ParallelRun(int count, const std::function<void(int)> &task, int threads) {
    if (count <= 0)
        return;
    if (threads <= 0)
        threads = ParallelRunThreads();
    auto job = std::make_shared<Job>(count, task);
    const int helpers = std::min(threads, count) - 1;
    for (int i = 0; i < helpers; ++i)
        Helpers().start([job] { job->RunTasks(); });
    job->RunTasks();
    job->WaitForAll();
    if (job->error)
        std::rethrow_exception(job->error);
}
