/*
 * Owns the one process-wide Platform, which SetCurrent must install before Current hands out a
 * reference.
 */
#include "engine/platform/platform.h"

#include <cassert>

namespace engine {
namespace {
std::unique_ptr<Platform>& Instance() {
    static std::unique_ptr<Platform> instance;
    return instance;
}
}  // namespace

Platform& Platform::Current() {
    assert(Instance() && "Platform::Current() before Platform::SetCurrent(): install a platform at start-up");
    return *Instance();
}

// Destroys the platform installed before, so references taken from Current() end with it.
void Platform::SetCurrent(std::unique_ptr<Platform> platform) {
    Instance() = std::move(platform);
}

bool Platform::HasCurrent() {
    return Instance() != nullptr;
}

}  // namespace engine
