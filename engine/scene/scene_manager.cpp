/*
 * Finds, parses and activates scenes, either in one call or through an AsyncOperation. LoadScene
 * does everything on the calling thread. LoadSceneAsync leaves reading and parsing to a worker
 * thread, and Update later joins that worker and runs the same Activate step on its own thread.
 * Pending loads, listeners and the deterministic flag live in one shared ManagerState with no
 * lock, so the worker touches only its own operation.
 */
#include "engine/scene/scene_manager.h"

#include <fmt/format.h>

#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/scene/prefab.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

struct ManagerState {
    std::vector<std::shared_ptr<AsyncOperation>> loads;
    std::map<int, SceneManager::SceneLoadedListener> listeners;
    int nextListener = 1;
    bool deterministic = false;
};

ManagerState& State() {
    static ManagerState state;
    return state;
}

// The returned error text already carries the scene name, so callers log it as it is.
Result<nlohmann::json> ReadSceneDocument(const std::string& name) {
    auto file = Resources::Resolve("scenes/" + name, {".json"});
    if (!file) return Error{fmt::format("scene {} not found", name)};
    auto document = ReadSceneFile(*file, ObjectFile::No);
    if (!document) return Error{fmt::format("scene {} {}", name, document.error())};
    return document;
}

}  // namespace

std::string_view LoadSceneModeName(LoadSceneMode mode) {
    return mode == LoadSceneMode::Single ? "Single" : "Additive";
}

// Destroying a std::thread that is still joinable ends the program. The worker also writes through
// a raw pointer to this object, so the join keeps the members alive until it has finished.
AsyncOperation::~AsyncOperation() {
    if (worker_.joinable()) worker_.join();
}

bool SceneManager::Activate(const std::string& name, const nlohmann::json& document) {
    SceneReader reader(name);
    auto roots = reader.Build(document);
    auto scene = std::make_unique<Scene>(name);
    std::vector<GameObject*> rawRoots;
    for (auto& root : roots) {
        rawRoots.push_back(root.get());
        scene->AddRoot(std::move(root));
    }
    // The raw pointers stay valid after AddRoot because only ownership moved. References are bound
    // before ReplaceActiveScene, which activates the roots.
    reader.ResolveReferences(rawRoots);
    Scene* raw = scene.get();
    World::Get().ReplaceActiveScene(std::move(scene));
    auto listeners = State().listeners;  // a listener may unsubscribe
    for (auto& [id, listener] : listeners) listener(*raw, LoadSceneMode::Single);
    return true;
}

bool SceneManager::LoadScene(const std::string& name) {
    auto document = ReadSceneDocument(name);
    if (!document) {
        Log::Error(document.error());
        return false;
    }
    return Activate(name, *document);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, Activation activation) {
    auto operation = std::make_shared<AsyncOperation>();
    operation->sceneName_ = name;
    operation->allowActivation_ = activation == Activation::Immediate;
    AsyncOperation* raw = operation.get();
    operation->worker_ = std::thread([raw, name] {
        raw->progress_ = 0.1f;
        auto document = ReadSceneDocument(name);
        if (!document) {
            raw->error_ = document.error();  // logged on the main thread
            raw->failed_ = true;
        } else {
            raw->document_ = std::move(*document);
        }
        raw->progress_ = 0.9f;
        // Set last: Update treats parsed_ as the sign that document_ or error_ is complete and the
        // worker is about to end.
        raw->parsed_ = true;
    });
    // Fixed-step runs wait for the worker here, so a load always takes the
    // same number of frames.
    if (State().deterministic) operation->worker_.join();
    State().loads.push_back(operation);
    return operation;
}

void SceneManager::Update() {
    auto& loads = State().loads;
    for (std::size_t i = 0; i < loads.size();) {
        // This shared_ptr copy keeps the operation alive after the erase below, even if the caller
        // dropped its own.
        auto operation = loads[i];
        if (!operation->parsed_ || !operation->allowActivation_) {
            ++i;
            continue;
        }
        if (operation->worker_.joinable()) operation->worker_.join();
        // Removed before Activate, so a listener that starts another load changes the list only
        // after this entry is gone. The index stays put because the next load has moved into slot
        // i.
        loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(i));
        if (operation->failed_) {
            Log::Error(operation->error_);
        } else {
            Activate(operation->sceneName_, operation->document_);
        }
        operation->document_ = nlohmann::json();
        operation->progress_ = 1.0f;
        operation->done_ = true;
    }
}

void SceneManager::SetDeterministic(bool deterministic) {
    State().deterministic = deterministic;
}

int SceneManager::AddSceneLoadedListener(SceneLoadedListener listener) {
    int id = State().nextListener++;
    State().listeners[id] = std::move(listener);
    return id;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
    State().listeners.erase(id);
}

// Waits for each worker before dropping its load. Loads that were not activated yet are discarded,
// while the deterministic flag and the listener id counter keep their values.
void SceneManager::Clear() {
    for (auto& load : State().loads) {
        if (load->worker_.joinable()) load->worker_.join();
    }
    State().loads.clear();
    State().listeners.clear();
}

}  // namespace engine
