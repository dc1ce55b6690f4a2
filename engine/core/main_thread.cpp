/*
 * Queues work from any thread under one mutex, to be run in posting order by whichever thread
 * calls Drain.
 */
#include "engine/core/main_thread.h"

namespace engine {
namespace {

std::mutex& QueueMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::function<void()>>& Queue() {
    static std::vector<std::function<void()>> queue;
    return queue;
}

}  // namespace

void MainThread::Post(std::function<void()> work) {
    std::lock_guard lock(QueueMutex());
    Queue().push_back(std::move(work));
}

void MainThread::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(QueueMutex());
        // Swapping lets the work run unlocked, so it may call Post itself; what it posts waits for
        // the next Drain.
        batch.swap(Queue());
    }
    for (auto& work : batch) work();
}

std::size_t MainThread::PendingCount() {
    std::lock_guard lock(QueueMutex());
    return Queue().size();
}

void MainThread::Clear() {
    std::lock_guard lock(QueueMutex());
    Queue().clear();
}

}  // namespace engine
