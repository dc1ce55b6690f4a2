/*
 * Runs the engine without a visible window, dresses the character and takes pictures of her or of
 * single items. After Studio::Create a caller changes the look, calls Settle to let it take effect
 * and stop time, hides what should not show, gathers points and passes them to RenderFramed. The
 * points must come from the settled pose, since the framing is computed from them and not from the
 * picture. What she wears is recorded in look_, which her handler reaches through the look store.
 * RenderCard draws the frame for both kinds of view, and Downsample makes the card from it.
 */
#include "studio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "camera/camera_components.h"
#include "camera/camera_control.h"
#include "catalogue/style_db.h"
#include "character/character_components.h"
#include "character/equip_position.h"
#include "character/model_handler.h"
#include "engine/core/time.h"
#include "engine/engine.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_contact_shadow.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_target.h"
#include "engine/resources/resources.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace studio {
namespace {

// Material names of her skin: a garment carries its own copy of the body
// under these, which is not part of the garment's picture.
bool IsSkinMaterial(const engine::Material* material) {
    // A null material counts as not skin. The names are searched as substrings, so a longer name
    // that contains one of them matches too.
    if (!material) return false;
    const std::string& name = material->name();
    return name.find("UpperBody") != std::string::npos || name.find("Mtl_BaseLowerBody") != std::string::npos;
}

const engine::Material* MaterialOfSubMesh(const engine::MeshRenderer& renderer, std::size_t s) {
    // A submesh past the end of the list shares the last material: with two materials, submesh 2
    // gets material 1.
    if (renderer.materials.empty()) return nullptr;
    return renderer.materials[std::min(s, renderer.materials.size() - 1)].get();
}

std::vector<engine::MeshRenderer*> AllRenderers() {
    // Gathered anew on each call, since attaching and removing items can change which renderers
    // exist.
    std::vector<engine::MeshRenderer*> all;
    engine::World::Get().ForEachRoot([&](engine::GameObject* root) {
        auto some = root->GetComponentsInChildren<engine::MeshRenderer>(engine::IncludeInactive::Yes);
        all.insert(all.end(), some.begin(), some.end());
    });
    return all;
}

bool IsUnder(const engine::GameObject* object, const engine::GameObject* root) {
    // The root counts as being under itself.
    for (; object; object = object->parent())
        if (object == root) return true;
    return false;
}

}  // namespace

// ---- look record ----------------------------------------------------------

const ItemState* StudioLook::GetItemState(EquipPosition pos) {
    return record.GetItemState(pos);
}

bool StudioLook::IsEquipedPos(EquipPosition pos) const {
    // An id of -1 marks an empty slot; a position the record has no slot for counts as empty too.
    const ItemState* state = record.GetItemState(pos);
    return state && state->equipItemID != -1;
}

void StudioLook::SetEquipItem(int32_t itemID, const std::string& itemType) {
    // Nothing is recorded for a type whose position has no slot.
    if (ItemState* state = record.GetItemState(ItemTypeToPos(itemType))) {
        state->equipItemID = itemID;
        state->equipItemType = itemType;
    }
}

// ---- bring-up -------------------------------------------------------------

std::unique_ptr<Studio> Studio::Create(const std::filesystem::path& contentRoot, Camera camera,
                                       glm::ivec2 roomSize) {
    // Owned from the start, so an early return below runs the destructor on whatever has been set
    // up so far.
    std::unique_ptr<Studio> studio(new Studio());
    engine::EngineSettings settings;
    settings.contentRoot = contentRoot;
    engine::WindowSettings window;
    window.headless = true;
    window.vsync = false;
    window.title = "Vornika studio";
    if (camera == Camera::Room) {
        window.width = roomSize.x;
        window.height = roomSize.y;
    } else {
        window.width = window.height = 16;  // nothing is drawn there
        window.samples = 0;
    }
    settings.window = window;
    studio->engine_ = engine::Engine::Create(std::move(settings));
    if (!studio->engine_ || !studio->engine_->renderer()) {
        std::fprintf(stderr, "studio: no offscreen GL context (is SDL_VIDEODRIVER=offscreen set?)\n");
        return nullptr;
    }
    RegisterCharacterComponents();
    RegisterCameraComponents();
    StyleDB::LoadDB();
    // The animations stand for the whole catalogue here: without them the load counts as failed.
    if (!StyleDB::Animations()) {
        std::fprintf(stderr, "studio: the catalogue did not load from %s\n", contentRoot.string().c_str());
        return nullptr;
    }
    if (!engine::SceneManager::LoadScene("RoomScene")) {
        std::fprintf(stderr, "studio: the room scene did not load\n");
        return nullptr;
    }
    auto prefab = engine::Resources::Load<engine::Prefab>("Character/Girl 01");
    engine::GameObject* character = prefab ? prefab->Instantiate() : nullptr;
    ModelHandler* handler = character ? character->GetComponent<ModelHandler>() : nullptr;
    if (!handler) {
        std::fprintf(stderr, "studio: the character \"Character/Girl 01\" did not load\n");
        return nullptr;
    }
    studio->character_ = character;
    studio->handler_ = handler;
    Studio* self = studio.get();
    // The lambda keeps a plain pointer to the Studio. Handing the unique_ptr to the caller does
    // not move the object, so the pointer stays good for as long as the Studio lives.
    handler->SetLookStore([self]() -> LookStore* { return &self->look_; });

    if (camera == Camera::Studio) {
        // The studio camera alone draws: the room's camera and the orbit
        // control that moves it stay out, and so does her shadow on the floor.
        if (auto* room = engine::Camera::Main()) room->SetEnabled(false);
        if (auto* control = character->GetComponent<CameraControl>()) control->SetEnabled(false);
        for (auto* shadow : character->GetComponentsInChildren<engine::ContactShadow>())
            shadow->SetEnabled(false);
        auto* eye = engine::GameObject::Create("Studio Camera");
        self->camera_ = eye->AddComponent<engine::Camera>();
        self->camera_->isMain = false;
        // Off between pictures; RenderCard switches it on for one frame. Camera::Room skips this
        // block and makes no studio camera, which is what RenderFramed and RenderPerspective test
        // for.
        self->camera_->SetEnabled(false);
    }
    // Her own meshes, before any item is attached.
    for (auto* renderer :
         character->GetComponentsInChildren<engine::MeshRenderer>(engine::IncludeInactive::Yes))
        self->bodyRenderers_.push_back(renderer);
    self->Settle(1);
    return studio;
}

Studio::~Studio() {
    // The studio lets go of its render target while the engine still exists, and the catalogue is
    // unloaded last. This also runs when Create gives up halfway, with members still null.
    target_.reset();
    engine_.reset();
    StyleDB::UnloadDB();
}

// ---- the look ------------------------------------------------------------

void Studio::ResetLook() {
    // Hidden skin materials are given back before the items that carry them are removed. The
    // record is emptied before the default items go on, so anything recorded for them is not
    // wiped.
    ShowAll();
    handler_->RemoveAll();
    look_.record = SaveContext{};
    handler_->SetDefaultItem();
    handler_->SetHeadScale(0.9f);
}

void Studio::Dress(int id, const std::string& type) {
    const EquipPosition pos = ItemTypeToPos(type);
    const ItemState* state = look_.GetItemState(pos);
    // Putting on what is already worn changes nothing and spares a removal and a new attachment.
    if (state && state->equipItemID == id && state->equipItemType == type) return;
    auto takeOff = [&](EquipPosition slot) {
        ItemState* worn = look_.record.GetItemState(slot);
        if (!worn || worn->equipItemID == -1) return;
        // The record is cleared after the removal, because the removal needs the id and type it
        // holds.
        handler_->RemoveItem(worn->equipItemID, worn->equipItemType);
        *worn = ItemState{};
    };
    takeOff(pos);
    // Recorded before it is attached, so a handler that looks into the store while attaching finds
    // the new item.
    look_.SetEquipItem(id, type);
    handler_->AttachItem(id, type);
    // A one-piece and a middle garment exclude each other. With a top and a skirt on, a one-piece
    // replaces the top and takes the skirt off; a skirt put on next takes the one-piece off, and
    // the earlier top does not come back.
    if (type == "onepiece") {
        takeOff(EquipPosition::MiddleCloth);
    } else if (pos == EquipPosition::MiddleCloth) {
        const ItemState* upper = look_.GetItemState(EquipPosition::UpperCloth);
        if (upper && upper->equipItemType == "onepiece") takeOff(EquipPosition::UpperCloth);
    }
}

void Studio::Undress(const std::string& type) {
    // The type just selects the slot: whatever is worn there comes off, under its own recorded id
    // and type. An empty slot is left alone.
    ItemState* worn = look_.record.GetItemState(ItemTypeToPos(type));
    if (!worn || worn->equipItemID == -1) return;
    handler_->RemoveItem(worn->equipItemID, worn->equipItemType);
    *worn = ItemState{};
}

void Studio::Settle(int frames) {
    // Runs `frames` frames at normal speed and one more with time stopped, so Settle(2) runs
    // three. Time stays stopped until the next call, which lets a picture run its own frame
    // without moving the pose.
    engine::Time::SetTimeScale(1.0f);
    for (int i = 0; i < frames; ++i) engine_->RunFrame();
    // Frozen from here on: the pose the points were taken from is the pose drawn.
    engine::Time::SetTimeScale(0.0f);
    engine_->RunFrame();
}

// ---- what is shown ---------------------------------------------------------

bool Studio::IsBodyRenderer(const engine::MeshRenderer& renderer) const {
    // Compares addresses against the list made in Create, so meshes of items attached later are
    // not counted as body.
    return std::find(bodyRenderers_.begin(), bodyRenderers_.end(), &renderer) != bodyRenderers_.end();
}

void Studio::ShowBody(bool shown) {
    for (auto* renderer : bodyRenderers_) renderer->SetEnabled(shown);
}

void Studio::Isolate(engine::GameObject* keep) {
    // Leaves just the renderers under `keep` enabled; with null everything is hidden. ShowAll
    // undoes it.
    auto all = AllRenderers();
    for (auto* renderer : all) {
        const bool kept = keep && IsUnder(&renderer->gameObject(), keep);
        renderer->SetEnabled(kept);
        if (!kept) continue;
        for (std::size_t s = 0; s < renderer->materials.size(); ++s) {
            // SetEnabled works on a whole renderer, so skin that shares one with the garment has
            // to be hidden through its material slot.
            if (!IsSkinMaterial(renderer->materials[s].get())) continue;
            // Drawn in the transparent pass at no opacity: nothing shows.
            auto clear = std::make_shared<engine::Material>(*renderer->materials[s]);
            clear->SetShader("toon_alpha");
            clear->SetColor("_Color", {1, 1, 1, 0});
            clear->SetFloat("_OutlineWidth", 0.0f);
            // The original is remembered and a changed copy takes its slot, so other renderers
            // that use the same material keep their look.
            hiddenSkins_.push_back({renderer, s, renderer->materials[s]});
            renderer->materials[s] = std::move(clear);
        }
    }
}

void Studio::ShowAll() {
    // Goes backwards so that the oldest entry wins. If Isolate ran twice and recorded one slot
    // twice, the second entry holds the clear copy and the first the real material, which must be
    // put back last.
    for (auto it = hiddenSkins_.rbegin(); it != hiddenSkins_.rend(); ++it) {
        // Only a renderer still alive is given its material back.
        auto all = AllRenderers();
        if (std::find(all.begin(), all.end(), it->renderer) != all.end() &&
            it->slot < it->renderer->materials.size())
            it->renderer->materials[it->slot] = it->material;
    }
    hiddenSkins_.clear();
    // Earlier enabled states are not remembered: a renderer that was off before Isolate or
    // ShowBody comes back on as well.
    for (auto* renderer : AllRenderers()) renderer->SetEnabled(true);
}

// ---- points ------------------------------------------------------------------

std::vector<glm::vec3> Studio::PointsOf(const engine::MeshRenderer& renderer, SkinParts parts) {
    std::vector<glm::vec3> points;
    // A disabled renderer gives no points, so what Isolate or ShowBody has hidden does not count
    // towards the framing.
    if (!renderer.mesh || !renderer.isActiveAndEnabled()) return points;
    const engine::Mesh& mesh = *renderer.mesh;
    std::vector<glm::vec3> world;
    if (auto* skinned = dynamic_cast<const engine::SkinnedMeshRenderer*>(&renderer)) {
        // The baked positions are used as they come, while a rigid mesh needs its model matrix
        // applied below.
        skinned->BakeMesh(world);
    } else {
        const glm::mat4 model = renderer.ModelMatrix();
        world.reserve(mesh.positions.size());
        for (const glm::vec3& p : mesh.positions) world.push_back(glm::vec3(model * glm::vec4(p, 1.0f)));
    }
    if (world.empty()) return points;
    // Marks the vertices that drawn triangles use, so a shared vertex is returned once: a quad
    // with the indices 0, 1, 2, 2, 1, 3 gives four points, not six. Vertices no triangle uses are
    // left out.
    std::vector<char> used(world.size(), 0);
    for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
        const engine::Material* material = MaterialOfSubMesh(renderer, s);
        if (parts == SkinParts::Excluded && IsSkinMaterial(material)) continue;
        // This matches the clear material set by Isolate, so hidden skin does not widen the frame
        // even when skin is not excluded.
        if (material && material->shader() == "toon_alpha" && material->GetColor("_Color").a <= 0.0f)
            continue;
        const engine::SubMesh& sub = mesh.subMeshes[s];
        for (std::uint32_t i = sub.firstIndex; i < sub.firstIndex + sub.indexCount && i < mesh.indices.size();
             ++i)
            if (mesh.indices[i] < used.size()) used[mesh.indices[i]] = 1;
    }
    for (std::size_t v = 0; v < world.size(); ++v)
        if (used[v]) points.push_back(world[v]);
    return points;
}

std::vector<glm::vec3> Studio::PointsOf(const engine::GameObject* root, SkinParts parts) {
    std::vector<glm::vec3> points;
    // A null root gives an empty list, and RenderFramed answers that with an empty image.
    if (!root) return points;
    for (auto* renderer : root->GetComponentsInChildren<engine::MeshRenderer>()) {
        auto more = PointsOf(*renderer, parts);
        points.insert(points.end(), more.begin(), more.end());
    }
    return points;
}

// ---- pictures ---------------------------------------------------------------

engine::Image Studio::RenderFramed(const std::vector<glm::vec3>& points, ViewAngle angle, float padding,
                                   int size, int supersample, glm::vec4 region) {
    if (!camera_ || points.empty()) return {};
    const float yaw = glm::radians(angle.yaw), pitch = glm::radians(angle.pitch);
    // From the subject toward the camera; she faces +z.
    const glm::vec3 toCamera{std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                             std::cos(yaw) * std::cos(pitch)};
    glm::vec3 centre{0.0f};
    for (const glm::vec3& p : points) centre += p;
    centre /= float(points.size());
    // Aimed at the centre first, to see the points as the camera sees them.
    constexpr float kDistance = 50.0f;  // well clear of anything she wears
    auto& eye = camera_->gameObject().transform();
    eye.SetPosition(centre + toCamera * kDistance);
    eye.LookAt(centre, {0, 1, 0});
    const glm::mat4 view = camera_->ViewMatrix();
    glm::vec2 lo{1e30f}, hi{-1e30f};
    for (const glm::vec3& p : points) {
        // Depth is dropped, as it does not change size in an orthographic view. The camera looks
        // at the centre, so these coordinates are offsets from it.
        const glm::vec2 v = glm::vec2(view * glm::vec4(p, 1.0f));
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // The chosen part of the box, as seen.
    const glm::vec2 span = hi - lo;
    // With a box 2 wide and 4 high, the region 0, 0.5, 1, 1 gives the upper part, 2 by 2. The
    // region sets the framing and cuts nothing away: neighbouring parts still show where the
    // square reaches them.
    const glm::vec2 from = lo + span * glm::vec2(region.x, region.y);
    const glm::vec2 to = lo + span * glm::vec2(region.z, region.w);
    const glm::vec2 middle = (from + to) * 0.5f;
    // The card is square, so the longer side decides. The small floor keeps a single point from
    // giving a view of no size.
    const float side = std::max({to.x - from.x, to.y - from.y, 1e-3f});
    // A padding of 0.05 leaves 0.9 of the card for the item, so the view grows by 1 / 0.9, about
    // 1.11. The floor of 0.05 keeps the divisor above zero for a padding near one half.
    const float scale = 1.0f / std::max(0.05f, 1.0f - 2.0f * padding);

    // Slid sideways onto the middle of that part, looking the same way.
    const glm::mat4 toWorld = glm::inverse(view);
    const glm::vec3 right = glm::vec3(toWorld[0]), up = glm::vec3(toWorld[1]);
    eye.SetPosition(centre + right * middle.x + up * middle.y + toCamera * kDistance);
    camera_->orthographic = true;
    // Half the height of the view: a side of 2 with a padding of 0.05 gives about 1.11.
    camera_->orthographicSize = side * 0.5f * scale;
    camera_->nearClip = 1.0f;
    // The subject lies 50 from the camera, near the middle of the visible range of 1 to 100.
    camera_->farClip = 2.0f * kDistance;
    return RenderCard(size, supersample);
}

engine::Image Studio::RenderPerspective(glm::vec3 eye, glm::vec3 target, float fieldOfView, int size,
                                        int supersample) {
    if (!camera_) return {};
    auto& place = camera_->gameObject().transform();
    place.SetPosition(eye);
    place.LookAt(target, {0, 1, 0});
    // This and RenderFramed both set the projection and clip planes they need, so they can be
    // called in any order.
    camera_->orthographic = false;
    camera_->fieldOfView = fieldOfView;
    camera_->nearClip = 0.1f;
    camera_->farClip = 200.0f;
    return RenderCard(size, supersample);
}

engine::Image Studio::RenderCard(int size, int supersample) {
    const int full = size * std::max(1, supersample);
    // The target is kept between cards and made anew when the size changes. It is square, so the
    // width is enough to compare; a card of 192 at supersample 2 needs 384.
    if (!target_ || target_->width() != full) {
        auto made = engine::RenderTarget::Create(full, full, 4);
        if (!made) {
            std::fprintf(stderr, "studio: no %dx%d render target: %s\n", full, full, made.error().c_str());
            return {};
        }
        target_ = std::move(*made);
    }
    camera_->target = target_;
    // Transparent black leaves the empty background at alpha 0, and Downsample relies on it to
    // recover the colours at the edges.
    camera_->clearColor = {0, 0, 0, 0};
    camera_->SetEnabled(true);
    // The camera is on for this one frame, and the target is read after it.
    engine_->RunFrame();
    camera_->SetEnabled(false);
    engine::Image image = target_->ReadAll(4);
    return Downsample(image, std::max(1, supersample));
}

std::optional<engine::Image> Studio::CaptureRoom() {
    // Runs a further frame. It suits a Studio made with Camera::Room, where the room's own camera
    // stays on and the window has the requested size.
    return engine_->RunFrameAndCapture();
}

engine::Image Downsample(const engine::Image& rgba, int factor) {
    // An empty image or one without four channels comes back unchanged. Factor 1 still goes
    // through the loop, since the colours must be divided by alpha in that case too.
    if (rgba.empty() || rgba.channels != 4) return rgba;
    factor = std::max(1, factor);
    // Whole division: columns and rows left over at the right and bottom are dropped when the size
    // is not a multiple of the factor.
    const int w = rgba.width / factor, h = rgba.height / factor;
    engine::Image out(w, h, 4);
    const float n = float(factor * factor);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Cleared to transparent black, so what was read is premultiplied.
            float sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const std::uint8_t* p = rgba.Pixel(x * factor + dx, y * factor + dy);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            std::uint8_t* q = out.Pixel(x, y);
            const float alpha = sum[3] / n;
            for (int c = 0; c < 3; ++c) {
                // Dividing by alpha keeps edges from turning dark. At factor 2, one opaque red
                // pixel among three clear ones averages to red 63.75 and alpha 63.75; the division
                // brings red back to 255, and alpha is stored as 64. A fully clear block stays
                // black and avoids a division by zero.
                const float straight = alpha > 0.0f ? (sum[c] / n) * 255.0f / alpha : 0.0f;
                q[c] = std::uint8_t(std::lround(std::clamp(straight, 0.0f, 255.0f)));
            }
            q[3] = std::uint8_t(std::lround(std::clamp(alpha, 0.0f, 255.0f)));
        }
    }
    return out;
}

}  // namespace studio
