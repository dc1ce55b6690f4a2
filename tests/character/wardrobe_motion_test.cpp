// The built wardrobe worn by the built character, every model row of the
// catalogue at once so that a new row is covered without a new test:
// - each item loads, goes under the bone its slot names and moves in step
//   with her over a pose clip (the bones of its skeleton copy stay on hers;
//   a rigid item stays at its parent bone);
// - the garments the slot rules let her wear together (a top with a skirt,
//   a one-piece alone, socks in shoes) keep out of her body in the rest pose
//   and the seated poses: their skinned vertices, sampled against her skinned
//   body surface, lie outside it or less than a small depth inside.
// Skipped when the models are not built (VORNIKA_BUILD_MODELS=OFF).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "camera/camera_components.h"
#include "catalogue/style_db.h"
#include "character/character_components.h"
#include "character/equip_position.h"
#include "character/item_folders.h"
#include "character/model_handler.h"
#include "character_models.h"
#include "engine/engine.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "support/known_faults.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;

const fs::path kCharacterFile = fs::path(VORNIKA_CONTENT_ROOT) / "Resources/Character/Girl 01.glb";

// Her room scale: world units per metre (tools/content/vk_common.py).
constexpr float kWorldScale = 5.65f;

struct Row {
    std::string type;
    int index;
    std::string name;
};

// Every model row whose asset is built, by type; rows still to be made
// (tools/catalog/pending_assets.txt) are left out.
std::vector<Row> BuiltModelRows() {
    std::vector<Row> rows;
    for (const auto* list :
         {&StyleDB::hairs, &StyleDB::cloths, &StyleDB::accesary, &StyleDB::effects, &StyleDB::attachItems}) {
        if (!list->has_value()) continue;
        for (const ItemDB& row : **list) {
            if (!IsModelItemType(row.type) || row.prefab_name.empty()) continue;
            const std::string path = character_test::ItemAssetPath(row.type, row.index);
            if (engine::Resources::Resolve(path, {".glb"}))
                rows.push_back({row.type, row.index, row.prefab_name});
        }
    }
    return rows;
}

class ShippedWardrobe : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kCharacterFile)) GTEST_SKIP() << kCharacterFile << " is not built";
        previousRoot_ = engine::Resources::ContentRoot();
        engine::EngineSettings settings;
        settings.contentRoot = VORNIKA_CONTENT_ROOT;
        engine_ = engine::Engine::Create(std::move(settings));
        ASSERT_NE(engine_, nullptr) << "an engine of an earlier test is still alive";
        RegisterCharacterComponents();
        RegisterCameraComponents();
        auto* rig = GameObject::Create("Camera Rig");
        GameObject::Create("Main Camera", rig)->AddComponent<engine::Camera>();
        GameObject::Create("BG_Loc")->transform().SetLocalPosition({0, 0, 6});
        StyleDB::LoadDB();
        auto prefab = engine::Resources::Load<engine::Prefab>("Character/Girl 01");
        ASSERT_NE(prefab, nullptr);
        character_ = prefab->Instantiate();
        handler_ = character_ ? character_->GetComponent<ModelHandler>() : nullptr;
        ASSERT_NE(handler_, nullptr);
        handler_->SetLookStore([this]() -> LookStore* { return &look_; });
        engine_->RunFrame();
    }
    void TearDown() override {
        engine_.reset();
        StyleDB::UnloadDB();
        if (!previousRoot_.empty()) engine::Resources::SetContentRoot(previousRoot_);
    }

    void PutOn(const Row& row) {
        look_.SetEquipItem(row.index, row.type);
        handler_->AttachItem(row.index, row.type);
    }
    void TakeOff(const Row& row) {
        handler_->RemoveItem(row.index, row.type);
        if (ItemState* state = look_.record.GetItemState(ItemTypeToPos(row.type))) *state = ItemState{};
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) engine_->RunFrame();
    }
    GameObject* Body() const { return handler_->baseBody.get(); }

    // The bone each slot's model goes under.
    GameObject* ExpectedParent(EquipPosition slot) const {
        switch (slot) {
            case EquipPosition::Hair:
            case EquipPosition::Hat:
                return handler_->hairTarget.get();
            case EquipPosition::Shoe:
                return handler_->shoeTarget.get();
            case EquipPosition::Glasses:
            case EquipPosition::Earring:
                return handler_->baseHead.get();
            case EquipPosition::BraceletLeft:
                return handler_->leftHand.get();
            case EquipPosition::BraceletRight:
                return handler_->rightHand.get();
            case EquipPosition::Background:
                return handler_->background_loc.get();
            default:
                return Body();
        }
    }

    test_support::LogCapture log_{test_support::LogCapture::ErrorsOnly()};
    character_test::RecordLook look_;
    std::unique_ptr<engine::Engine> engine_;
    GameObject* character_ = nullptr;
    ModelHandler* handler_ = nullptr;

private:
    fs::path previousRoot_;
};

// Objects of `root`'s tree by name (the first of a name, as the animator binds them).
void CollectByName(GameObject* root, std::unordered_map<std::string, GameObject*>& out) {
    out.emplace(root->name(), root);
    for (const auto& child : root->children()) CollectByName(child.get(), out);
}

// The bones that move some vertex of the item's skinned meshes. (Bones that
// move none, such as the copy's hair target under an unscaled head, may sit
// elsewhere than hers without showing.)
std::vector<GameObject*> WeightedBones(const GameObject& item) {
    std::vector<GameObject*> out;
    for (auto* renderer : item.GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        if (!renderer->mesh || !renderer->isSkinned()) continue;
        std::vector<bool> used(renderer->bones.size(), false);
        const engine::Mesh& mesh = *renderer->mesh;
        for (std::size_t v = 0; v < mesh.joints.size(); ++v)
            for (int k = 0; k < 4; ++k)
                if (mesh.weights[v][k] > 0.0f && mesh.joints[v][k] < used.size())
                    used[mesh.joints[v][k]] = true;
        for (std::size_t j = 0; j < used.size(); ++j)
            if (used[j] && renderer->bones[j].get()) out.push_back(renderer->bones[j].get());
    }
    return out;
}

TEST_F(ShippedWardrobe, EveryModelItemGoesOnItsBoneAndMovesInStepWithHer) {
    const std::vector<Row> rows = BuiltModelRows();
    ASSERT_GE(rows.size(), 40u) << "the wardrobe is built";

    // One row of each slot at a time: round r wears the r-th row of every slot.
    std::map<EquipPosition, std::vector<Row>> bySlot;
    for (const Row& row : rows) bySlot[ItemTypeToPos(row.type)].push_back(row);
    std::size_t rounds = 0;
    for (const auto& [slot, list] : bySlot) rounds = std::max(rounds, list.size());

    std::unordered_map<std::string, GameObject*> bodyBones;
    CollectByName(Body(), bodyBones);
    const auto* poses = StyleDB::Animations();
    ASSERT_TRUE(poses && !poses->empty());

    int bonesCompared = 0, rigidCompared = 0;
    const float tolerance = 0.001f * kWorldScale;  // a millimetre
    for (std::size_t r = 0; r < rounds; ++r) {
        std::vector<Row> worn;
        for (const auto& [slot, list] : bySlot)
            if (r < list.size()) worn.push_back(list[r]);
        for (const Row& row : worn) PutOn(row);
        // A different pose each round, the seated ones among them.
        const std::string pose = (*poses)[r % poses->size()].prefab_name;
        handler_->SetAnimation(pose);
        for (const Row& row : worn) {
            SCOPED_TRACE(fmt::format("{} {} {}", row.type, row.index, row.name));
            const EquipPosition slot = ItemTypeToPos(row.type);
            GameObject* item = handler_->GetCurrentItem(slot);
            ASSERT_NE(item, nullptr) << "it did not load";
            EXPECT_EQ(item->parent(), ExpectedParent(slot));
            EXPECT_NE(item->GetComponentInChildren<engine::MeshRenderer>(engine::IncludeInactive::Yes),
                      nullptr);
        }
        for (int sample = 0; sample < 4; ++sample) {
            RunFrames(sample == 0 ? 1 : 9);
            for (const Row& row : worn) {
                GameObject* item = handler_->GetCurrentItem(ItemTypeToPos(row.type));
                if (!item || !item->activeInHierarchy()) continue;  // a hat hides the hair
                if (item->FindDeep("Hips")) {
                    for (GameObject* bone : WeightedBones(*item)) {
                        const std::string& name = bone->name();
                        auto body = bodyBones.find(name);
                        if (body == bodyBones.end()) continue;
                        ++bonesCompared;
                        const float off =
                            glm::length(bone->transform().position() - body->second->transform().position());
                        EXPECT_LT(off, tolerance)
                            << row.name << " bone " << name << " in " << pose << " at sample " << sample;
                    }
                } else {
                    ++rigidCompared;
                    GameObject* parent = item->parent();
                    ASSERT_NE(parent, nullptr);
                    const float off =
                        glm::length(item->transform().position() - parent->transform().position());
                    EXPECT_LT(off, tolerance)
                        << row.name << " left its bone " << parent->name() << " in " << pose;
                }
            }
        }
        for (const Row& row : worn) TakeOff(row);
    }
    EXPECT_GT(bonesCompared, 1000);
    EXPECT_GT(rigidCompared, 20);
    EXPECT_TRUE(log_.Texts(engine::LogLevel::Error).empty()) << log_.Texts(engine::LogLevel::Error).front();
}

// ---- keeping out of her body ----------------------------------------------------------

// Her skinned body surface now (Body_Upper and Body_Lower, hidden or not):
// vertices with their normals in a grid, for the signed distance of a point
// to the nearest of them.
class BodySurface {
public:
    explicit BodySurface(float cell) : cell_(cell) {}

    void Add(engine::SkinnedMeshRenderer& renderer) {
        renderer.UpdateBoneMatrices();
        std::vector<glm::vec3> positions, normals;
        renderer.BakeMesh(positions, &normals);
        const engine::Mesh& mesh = *renderer.mesh;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const int id = int(points_.size());
            int strongest = 0;
            for (int k = 1; k < 4; ++k)
                if (mesh.weights[i][k] > mesh.weights[i][strongest]) strongest = k;
            GameObject* bone = renderer.bones[mesh.joints[i][strongest]].get();
            bones_.push_back(bone ? bone->name() : "?");
            points_.push_back(positions[i]);
            normals_.push_back(glm::normalize(normals[i]));
            grid_[Key(Cell(positions[i]))].push_back(id);
        }
    }

    // How far `q` lies inside the body (negative: outside), by the nearest
    // body vertex within `reach`; nothing when none is that near.
    // `facing`: the garment's normal there; a point whose surface faces her
    // (a lining, an insole) is not a surface that shows, and is left out.
    std::optional<float> Depth(const glm::vec3& q, const glm::vec3& facing, float reach,
                               std::string* bone = nullptr) const {
        const glm::ivec3 c = Cell(q);
        float best = reach;
        int found = -1;
        const int rings = int(std::ceil(reach / cell_));
        for (int ring = 0; ring <= rings; ++ring) {
            if (found >= 0 && float(ring - 1) * cell_ > best) break;
            for (int dx = -ring; dx <= ring; ++dx)
                for (int dy = -ring; dy <= ring; ++dy)
                    for (int dz = -ring; dz <= ring; ++dz) {
                        if (std::max({std::abs(dx), std::abs(dy), std::abs(dz)}) != ring) continue;
                        auto bucket = grid_.find(Key(c + glm::ivec3(dx, dy, dz)));
                        if (bucket == grid_.end()) continue;
                        for (int id : bucket->second) {
                            const float d = glm::length(q - points_[id]);
                            if (d < best) best = d, found = id;
                        }
                    }
        }
        if (found < 0 || glm::dot(facing, normals_[found]) < 0.0f) return std::nullopt;
        if (bone) *bone = bones_[found];
        return -glm::dot(q - points_[found], normals_[found]);
    }

private:
    glm::ivec3 Cell(const glm::vec3& p) const { return glm::ivec3(glm::floor(p / cell_)); }
    static long long Key(const glm::ivec3& c) {
        return (long long)(c.x + 4096) << 42 | (long long)(c.y + 4096) << 21 | (long long)(c.z + 4096);
    }
    float cell_;
    std::vector<glm::vec3> points_, normals_;
    std::vector<std::string> bones_;  // the bone that moves each vertex most
    std::unordered_map<long long, std::vector<int>> grid_;
};

struct Sample {
    glm::vec3 position, normal;
};

// Skinned positions and normals now of the garment's own cloth (not its copy
// of the body skin), every `stride`-th vertex.
std::vector<Sample> ClothVertices(GameObject& garment, int stride) {
    std::vector<Sample> out;
    for (auto* renderer : garment.GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        if (!renderer->mesh || renderer->materials.empty()) continue;
        const engine::Mesh& mesh = *renderer->mesh;
        std::vector<bool> cloth(mesh.positions.size(), false);
        for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
            const auto& material = renderer->materials[std::min(s, renderer->materials.size() - 1)];
            if (material->name() == "UpperBody" || material->name() == "Mtl_BaseLowerBody") continue;
            const auto& sub = mesh.subMeshes[s];
            for (std::uint32_t i = sub.firstIndex; i < sub.firstIndex + sub.indexCount; ++i)
                cloth[mesh.indices[i]] = true;
        }
        renderer->UpdateBoneMatrices();
        std::vector<glm::vec3> positions, normals;
        renderer->BakeMesh(positions, &normals);
        int n = 0;
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (cloth[i] && n++ % stride == 0) out.push_back({positions[i], normals[i]});
    }
    return out;
}

TEST_F(ShippedWardrobe, GarmentsWornTogetherKeepOutOfHerBody) {
    std::vector<Row> uppers, skirts, socks, shoes;
    for (const Row& row : BuiltModelRows()) {
        if (row.type == "shirts" || row.type == "onepiece") uppers.push_back(row);
        if (row.type == "skirts") skirts.push_back(row);
        if (row.type == "socks") socks.push_back(row);
        if (row.type == "shoes") shoes.push_back(row);
    }
    ASSERT_FALSE(uppers.empty() || skirts.empty() || socks.empty() || shoes.empty());
    // The rest pose and both seated poses.
    const int poses[] = {0, 5, 6};
    const float reach = 0.06f * kWorldScale;     // deeper points have shallower neighbours
    const float allowed = 0.006f * kWorldScale;  // 6 mm inside
    GameObject* bodyParts[] = {handler_->upperBody.get(), handler_->lowerBody.get()};

    struct Worst {
        float depth = -1e9f;
        int inside = 0, sampled = 0;
        std::string where;
        std::map<std::string, int> bones;
    };
    std::map<std::pair<std::string, int>, Worst> worst;  // by garment and pose
    std::size_t nextSkirt = 0;
    for (std::size_t r = 0;
         r < uppers.size() || r < socks.size() || r < shoes.size() || nextSkirt < skirts.size(); ++r) {
        // A one-piece takes the skirt off (slot rules); a shirt goes over one.
        std::vector<Row> worn = {uppers[r % uppers.size()], socks[r % socks.size()], shoes[r % shoes.size()]};
        if (worn[0].type == "shirts") worn.push_back(skirts[nextSkirt++ % skirts.size()]);
        for (const Row& row : worn) PutOn(row);
        for (int pose : poses) {
            handler_->AttachItem(pose, "animation");
            RunFrames(2);
            BodySurface body(0.02f * kWorldScale);
            for (GameObject* part : bodyParts)
                if (auto* skinned = part ? part->GetComponent<engine::SkinnedMeshRenderer>() : nullptr)
                    body.Add(*skinned);
            for (const Row& row : worn) {
                GameObject* garment = handler_->GetCurrentItem(ItemTypeToPos(row.type));
                if (!garment) continue;
                Worst& w = worst[{row.name, pose}];
                for (const auto& [q, facing] : ClothVertices(*garment, 8)) {
                    std::string bone;
                    const auto depth = body.Depth(q, facing, reach, &bone);
                    if (!depth) continue;
                    ++w.sampled;
                    if (*depth > allowed) ++w.inside, ++w.bones[fmt::format("{}@{}", bone, pose)];
                    if (*depth > w.depth) {
                        w.depth = *depth;
                        w.where = fmt::format("pose {} with {} at ({:.2f}, {:.2f}, {:.2f})", pose,
                                              worn[0].name, q.x, q.y, q.z);
                    }
                }
            }
        }
        for (const Row& row : worn) TakeOff(row);
    }
    auto known = test_support::KnownFaults::Load();
    std::set<std::string> checked;
    for (const auto& [key, w] : worst) {
        const auto& [name, pose] = key;
        checked.insert(name);
        EXPECT_GT(w.sampled, 15) << name << " in pose " << pose;
        if (w.inside == 0) continue;
        std::string regions;  // the body bone under the deep samples, @ the pose
        for (const auto& [bone, count] : w.bones) regions += fmt::format(" {} x{}", bone, count);
        const std::string report = fmt::format(
            "{}: {} of {} samples more than {:.0f} mm inside her, the deepest {:.0f} mm, {}; near{}", name,
            w.inside, w.sampled, allowed / kWorldScale * 1000.0f, w.depth / kWorldScale * 1000.0f, w.where,
            regions);
        if (known.Known("inside", name, std::to_string(pose)))
            std::printf("known, still to be mended: %s\n", report.c_str());
        else
            ADD_FAILURE() << report;
    }
    for (const std::string& mended : known.Mended("inside", checked))
        ADD_FAILURE() << "no longer reaches into her body: take \"inside " << mended
                      << "\" off tests/data/known_garment_faults.txt";
}

}  // namespace
