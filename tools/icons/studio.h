// Studio: the room and the character, brought up offscreen by the engine
// for the build tools that take pictures of her: the item icons and the
// lookbook. It owns the engine, the look she wears and a camera of its own
// that renders into a multisampled off-screen target.
//
// Two ways to look at her:
//   RenderFramed   an orthographic camera aimed along a view angle, framed
//                  on a set of world points (an item's vertices, a region
//                  of her face), into a square transparent card
//   CaptureRoom    the room's own main camera with the app's camera presets
//                  (CameraControl), as the play screen shows her
// The studio leaves what she wears to the caller: Dress puts items on as the
// item browser does, with the slot rules, and ResetLook goes back to her
// default look.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "character/look_store.h"
#include "character/save_context.h"
#include "engine/media/image.h"

namespace engine {
class Engine;
class GameObject;
class MeshRenderer;
class Camera;
class Material;
class RenderTarget;
}  // namespace engine
class ModelHandler;

namespace studio {

// The look record of the pictures, in memory.
class StudioLook : public LookStore {
public:
    SaveContext record;

    const SaveContext* CurrentLook() const override { return &record; }
    const ItemState* GetItemState(EquipPosition pos) override;
    bool IsEquipedPos(EquipPosition pos) const override;
    void SetEquipItem(int32_t itemID, const std::string& itemType) override;
    int32_t HairPaletteIndex() const override { return record.hairPaletteIndex; }
    void SetHairPaletteIndex(int32_t index) override { record.hairPaletteIndex = index; }
    int32_t BrowPaletteIndex() const override { return record.browPaletteIndex; }
};

// Where the camera looks from: yaw about the up axis (0: in front of her,
// positive: from her left), pitch above the horizon, degrees.
struct ViewAngle {
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// Which of a mesh's parts count: every part, or the garment without its own
// copy of her skin (the sub-meshes drawn with a body material).
enum class SkinParts { Included, Excluded };

enum class Camera { Studio, Room };

class Studio {
public:
    // Brings the engine up headless on `contentRoot`, loads the catalogue,
    // the room and the character. `camera` Room keeps the room's camera
    // drawing into a window of `roomSize`; Studio switches it off and draws
    // only with the studio camera. nullptr (reason on stderr) on failure.
    static std::unique_ptr<Studio> Create(const std::filesystem::path& contentRoot, Camera camera,
                                          glm::ivec2 roomSize = {540, 960});
    ~Studio();

    ModelHandler& handler() const { return *handler_; }
    StudioLook& look() { return look_; }
    engine::GameObject& character() const { return *character_; }

    // Takes everything off and puts her default items on again (pose 0).
    void ResetLook();
    // Puts one item on as the item browser does: the slot's previous item
    // comes off, a one-piece and a skirt replace each other.
    void Dress(int id, const std::string& type);
    // Empties the slot of `type`, taking off what it holds.
    void Undress(const std::string& type);
    // Runs frames so animation, spring bones and blend shapes settle.
    void Settle(int frames);

    // Shows or hides her own meshes (everything of the character that is not
    // an attached item). Items stay as they are.
    void ShowBody(bool shown);
    // Shows only the meshes under `keep` (and hides the skin parts of its
    // garments); ShowAll brings every renderer back.
    void Isolate(engine::GameObject* keep);
    void ShowAll();

    // World-space vertices of every active mesh under `root`, as drawn now.
    static std::vector<glm::vec3> PointsOf(const engine::GameObject* root, SkinParts parts);
    // The same for one renderer.
    static std::vector<glm::vec3> PointsOf(const engine::MeshRenderer& renderer, SkinParts parts);

    // A square RGBA card of `size` pixels: orthographic, aimed along `angle`
    // at the box the points span, the box's larger side filling the card less
    // `padding` (a fraction of the card) on each side. `region` picks part of
    // the box (x0, y0, x1, y1 in 0..1 of its width and height as seen, from
    // the bottom left). Rendered at `supersample` times the size with
    // multisampling and filtered down; the card is transparent where nothing
    // was drawn.
    engine::Image RenderFramed(const std::vector<glm::vec3>& points, ViewAngle angle, float padding, int size,
                               int supersample, glm::vec4 region = {0, 0, 1, 1});
    // A square card through a perspective camera at `eye` looking at `target`.
    engine::Image RenderPerspective(glm::vec3 eye, glm::vec3 target, float fieldOfView, int size,
                                    int supersample);
    // The room's main camera, as the window shows it this frame (RGB), after
    // one frame. Only with Camera::Room.
    std::optional<engine::Image> CaptureRoom();

private:
    Studio() = default;
    engine::Image RenderCard(int size, int supersample);
    bool IsBodyRenderer(const engine::MeshRenderer& renderer) const;

    std::unique_ptr<engine::Engine> engine_;
    StudioLook look_;
    engine::GameObject* character_ = nullptr;
    ModelHandler* handler_ = nullptr;
    engine::Camera* camera_ = nullptr;  // the studio camera
    std::vector<engine::MeshRenderer*> bodyRenderers_;
    // Skin parts made invisible by Isolate: renderer, sub-mesh, the material before.
    struct HiddenSkin {
        engine::MeshRenderer* renderer;
        std::size_t slot;
        std::shared_ptr<engine::Material> material;
    };
    std::vector<HiddenSkin> hiddenSkins_;
    std::shared_ptr<engine::RenderTarget> target_;
};

// Premultiplied box filter by `factor`, answered with straight alpha.
engine::Image Downsample(const engine::Image& rgba, int factor);

}  // namespace studio
