// SPDX-License-Identifier: MIT
// One mutex guards the job; a task runs with it released. Jobs here are a
// handful of tasks of tens of microseconds or more, so a lock per task
// costs nothing that shows.
#include "work_crew.h"

#include <sched.h>

namespace renderer {

WorkCrew::WorkCrew(int threads)
{
    for (int i = 1; i < threads; i++)
        helpers_.emplace_back([this] { help(); });
}

WorkCrew::~WorkCrew()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& t : helpers_)
        t.join();
}

void WorkCrew::work(std::unique_lock<std::mutex>& lock)
{
    while (next_ < tasks_) {
        const int index = next_++;
        const std::function<void(int)>& task = *task_;
        lock.unlock();
        task(index);
        lock.lock();
        if (++done_ == tasks_)
            finished_.notify_all();
    }
}

void WorkCrew::run(int tasks, const std::function<void(int)>& task)
{
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = &task;
    tasks_ = tasks;
    next_ = done_ = 0;
    job_++;
    if (!helpers_.empty() && tasks > 1)
        started_.notify_all();
    work(lock);
    finished_.wait(lock, [&] { return done_ == tasks_; });
    task_ = nullptr;
    tasks_ = 0;
}

void WorkCrew::help()
{
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seen = 0;
    for (;;) {
        started_.wait(lock, [&] { return stopping_ || job_ != seen; });
        if (stopping_)
            return;
        seen = job_;
        work(lock);
    }
}

int availableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n ? (int)n : 1;
}

}  // namespace renderer
