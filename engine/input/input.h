// Input: keys released this frame. The frame loop feeds it from SDL events
// (and the script runner injects keys the same way); it is cleared at the end
// of every frame.
#pragma once

#include <set>

namespace engine {

enum class Key { Escape, Back };

class Input {
public:
    // True when the key was released during this frame.
    static bool GetKeyUp(Key key) { return released_.contains(key); }
    static void ReleaseKey(Key key) { released_.insert(key); }
    static void EndFrame() { released_.clear(); }

private:
    static inline std::set<Key> released_;
};

}  // namespace engine
