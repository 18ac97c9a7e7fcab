// SPDX-License-Identifier: MIT
// A queue between two threads of a render: one pushes, another pops,
// waiting while it is empty; once closed, pop gives what is left and then
// nothing, so a stage that stops ends the stages around it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace renderer {

template <class T>
class Handoff {
public:
    // False (and nothing queued) once closed.
    bool push(T item)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_)
                return false;
            items_.push_back(item);
        }
        ready_.notify_one();
        return true;
    }
    // The next item, waiting for one; false once closed and empty.
    bool pop(T* item)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (items_.empty())
            return false;
        *item = items_.front();
        items_.pop_front();
        return true;
    }
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
    bool closed_ = false;
};

}  // namespace renderer
