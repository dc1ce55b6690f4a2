// SceneManager: loads scene files ("scenes/<name>") into the World.
//
// LoadSceneAsync reads and parses the file on a worker thread, reporting
// progress up to 0.9; with Activation::Held the scene waits at 0.9 until
// AllowActivation. Activation builds the objects on the main thread during
// Update (once per frame), replaces the active scene, keeps the objects that
// were marked DontDestroyOnLoad, and raises the scene-loaded notification.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace engine {

class Scene;

enum class Activation { Immediate, Held };
enum class LoadSceneMode { Single, Additive };

std::string_view LoadSceneModeName(LoadSceneMode mode);

class AsyncOperation {
public:
    ~AsyncOperation();
    float progress() const { return progress_.load(); }
    bool isDone() const { return done_.load(); }
    void AllowActivation() { allowActivation_ = true; }
    bool activationAllowed() const { return allowActivation_; }
    const std::string& sceneName() const { return sceneName_; }

private:
    friend class SceneManager;
    std::string sceneName_;
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> done_{false};
    std::atomic<bool> parsed_{false};
    std::atomic<bool> failed_{false};
    std::string error_;  // written by the worker, read after the join
    bool allowActivation_ = true;
    nlohmann::json document_;
    std::thread worker_;
};

class SceneManager {
public:
    using SceneLoadedListener = std::function<void(Scene&, LoadSceneMode)>;

    // Loads and activates at once (the start scene).
    static bool LoadScene(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          Activation activation = Activation::Immediate);
    // Called once per frame by the loop: activates finished loads.
    static void Update();
    // Fixed-step runs wait for each load's worker when it starts, so a load
    // takes the same number of frames on every run.
    static void SetDeterministic(bool deterministic);

    static int AddSceneLoadedListener(SceneLoadedListener listener);
    static void RemoveSceneLoadedListener(int id);
    static void Clear();

private:
    static bool Activate(const std::string& name, const nlohmann::json& document);
};

}  // namespace engine
