// SPDX-License-Identifier: MIT
// A fixed set of threads that run the numbered tasks of one job at a
// time, the calling thread among them; the tool's own threads (the
// plug-in module starts none).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace renderer {

class WorkCrew {
public:
    // threads: how many run tasks, the caller counted (at least 1).
    explicit WorkCrew(int threads);
    ~WorkCrew();
    WorkCrew(const WorkCrew&) = delete;
    WorkCrew& operator=(const WorkCrew&) = delete;

    int threads() const { return (int)helpers_.size() + 1; }
    // Runs task(0) to task(tasks - 1), each once, spread over the threads,
    // and returns when all have finished.
    void run(int tasks, const std::function<void(int)>& task);

private:
    void help();
    // Runs tasks of the current job until none is left; lock held on entry and exit.
    void work(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable started_, finished_;
    const std::function<void(int)>* task_ = nullptr;
    int tasks_ = 0, next_ = 0, done_ = 0;
    uint64_t job_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

// Threads for --threads' default: the cores this process may run on.
int availableCores();

}  // namespace renderer
