// MainThread: the queue through which worker threads and platform callbacks
// hand work back to the main thread. Drained once per frame by the loop;
// callbacks never run on a worker.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThread {
public:
    // Thread-safe. The work runs at the next drain, that is in a later frame
    // than the one that posted it when posted from the main thread.
    static void Post(std::function<void()> work);
    // Runs everything posted before this call; work posted while draining
    // waits for the next drain.
    static void Drain();
    static std::size_t PendingCount();
    static void Clear();
};

}  // namespace engine
