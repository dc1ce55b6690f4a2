// Colours and textures on the character: which meshes, materials and
// properties each slot writes, the material lookup by name, the pupil cell,
// and the palette colours through the ColorChanger beside the controller.
#include <gtest/gtest.h>

#include "character_fixture.h"
#include "engine/render/texture.h"

namespace character_test {
namespace {

using engine::GameObject;
using engine::Material;

// Each test gets a new character, the ColorChanger its handler holds and a small texture that
// serves as a marker. The helpers count how many materials carry a value. Comparing that count
// with the expected materials catches a write that lands too widely as well as one that misses.
class ColorChangerTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // MakeCharacter would run on a half-built scene.
        if (HasFatalFailure()) return;
        MakeCharacter();
        colors_ = handler_->colorChanger();
        ASSERT_NE(colors_, nullptr);
        // No material holds this new texture yet, so whatever CountTextured finds was put there by
        // the call being tested.
        texture_ = engine::Texture::FromImage(engine::Image(2, 2, 4));
    }

    // Every material of the character and what is attached to it.
    std::vector<Material*> AllMaterials() const {
        std::vector<Material*> all;
        // Inactive renderers are included, so a colour written to a part that is switched off
        // still counts.
        auto collect = [&](GameObject* root) {
            for (auto* renderer :
                 root->GetComponentsInChildren<engine::MeshRenderer>(engine::IncludeInactive::Yes))
                for (auto& material : renderer->materials) all.push_back(material.get());
        };
        collect(character_);
        // A worn background is walked from its own root. With none worn the pointer is null and
        // the walk is skipped.
        if (GameObject* bg = handler_->GetCurrentItem(EquipPosition::Background)) collect(bg);
        return all;
    }
    // The comparison is exact, so the expected colour has to go through the same conversion as the
    // applied one. A material without the property is passed over before its colour is read.
    int CountColored(std::string_view property, const glm::vec4& color) const {
        int n = 0;
        for (Material* material : AllMaterials())
            if (material->HasColor(property) && material->GetColor(property) == color) ++n;
        return n;
    }
    // This compares texture pointers, not pixels: two textures with equal content count as
    // different. texture_ must not be null here, or materials with no such texture would match.
    int CountTextured(std::string_view property) const {
        int n = 0;
        for (Material* material : AllMaterials())
            if (material->GetTexture(property) == texture_) ++n;
        return n;
    }
    Material* Head(std::string_view name) const { return MaterialNamed(handler_->baseHead.get(), name); }

    ColorChanger* colors_ = nullptr;
    std::shared_ptr<engine::Texture> texture_;
};

TEST_F(ColorChangerTest, SkinReachesFiveMaterialsBareAndSevenWithATopAndSocks) {
    const ItemDB* skin = StyleDB::GetItemDB(3, "skin");
    ASSERT_NE(skin, nullptr);
    // The expected colour comes from the catalogue row, so the test follows the data. The
    // dereference needs a row whose colour parses.
    const glm::vec4 color = ToVec4(*ParseHtmlString(skin->color));
    PutOn(3, "skin");
    // The total equals the number of pairs in the loop below. Together they show that these five
    // materials took the skin and no sixth did.
    EXPECT_EQ(CountColored("_Color", color), 5);
    for (auto [object, material] : {std::pair{handler_->lowerBody.get(), "Mtl_BaseLowerBody"},
                                    {handler_->upperBody.get(), "UpperBody"},
                                    {handler_->eye.get(), "Mtl_EyeShape01"},
                                    {handler_->baseHead.get(), "Mtl_Face01"},
                                    {handler_->baseHead.get(), "Mtl_Mouse01"}})
        EXPECT_EQ(MaterialNamed(object, material)->GetColor("_Color"), color) << material;

    // Garments put on later take the worn skin on their copy of the body skin; the skirt has none.
    PutOn(3, "shirts");
    PutOn(300, "socks");
    PutOn(158, "skirts");
    // Seven is the five from before plus the body skin inside the shirt and the one inside the
    // socks. The skirt adds nothing.
    EXPECT_EQ(CountColored("_Color", color), 7);
    EXPECT_EQ(MaterialNamed(handler_->currentUpperCloth(), "UpperBody")->GetColor("_Color"), color);
    EXPECT_EQ(MaterialNamed(handler_->currentLowerCloth(), "Mtl_BaseLowerBody")->GetColor("_Color"), color);
    // The shirt's own fabric sits on the same object as its skin copy and must not be tinted with
    // it.
    EXPECT_NE(MaterialNamed(handler_->currentUpperCloth(), "Mtl_Shirt01")->GetColor("_Color"), color);
}

TEST_F(ColorChangerTest, EachColourSlotWritesItsPropertyOnItsMaterials) {
    struct Case {
        EquipPosition pos;
        const char* property;
        int materials;
    };
    // Hair expects 0 because no hair is worn, so the call has to cope with an empty slot.
    const Case cases[] = {{EquipPosition::Cheek, "_CheekColor", 3},
                          {EquipPosition::CheekColor, "_CheekColor", 3},
                          {EquipPosition::Lips, "_makeupColor", 1},
                          {EquipPosition::EyeshadowColor, "_makeupColor", 1},
                          {EquipPosition::Hair, "_Color", 0}};
    // Each case gets its own red value (0.1, 0.2, 0.3 and so on). Cheek and CheekColor write the
    // same property, so with one shared colour the second case could pass on what the first had
    // left.
    float shade = 0.1f;
    for (const auto& c : cases) {
        SCOPED_TRACE(EquipPositionName(c.pos));
        const engine::Color color{shade, 0.2f, 0.3f, 1.0f};
        shade += 0.1f;
        colors_->ApplyColor(c.pos, color);
        EXPECT_EQ(CountColored(c.property, ToVec4(color)), c.materials);
    }
    // The table only says that one material takes the lip colour. This says which one: the mouth,
    // and not the face on the same head object.
    colors_->ApplyColor(EquipPosition::Lips, {0.9f, 0.1f, 0.1f, 1.0f});
    EXPECT_EQ(Head("Mtl_Mouse01")->GetColor("_makeupColor"), glm::vec4(0.9f, 0.1f, 0.1f, 1.0f));
    // The check holds both when the face has no such property and when it has one with another
    // colour.
    EXPECT_FALSE(Head("Mtl_Face01")->HasColor("_makeupColor") &&
                 Head("Mtl_Face01")->GetColor("_makeupColor") == glm::vec4(0.9f, 0.1f, 0.1f, 1.0f));
}

TEST_F(ColorChangerTest, EachTextureSlotWritesItsPropertyOnItsMaterials) {
    PutOn(3, "shirts");
    PutOn(300, "socks");
    look_.SetEquipItem(49, "underwear");
    struct Case {
        EquipPosition pos;
        const char* property;
        // The full set of object and material pairs the slot may write; its size is also the
        // expected count.
        std::vector<std::pair<GameObject*, const char*>> reached;
    };
    GameObject* head = handler_->baseHead.get();
    // The table stores the garment pointers as they are now, so it has to be built after the shirt
    // and socks are put on.
    const std::vector<Case> cases = {
        {EquipPosition::UpperCloth, "_Diffuse", {{handler_->currentUpperCloth(), "UpperBody"}}},
        {EquipPosition::LowerCloth,
         "_Diffuse",
         {{handler_->lowerBody.get(), "Mtl_BaseLowerBody"},
          {handler_->currentLowerCloth(), "Mtl_BaseLowerBody"}}},
        {EquipPosition::Eyebrow, "_Diffuse", {{handler_->eyeBrow.get(), "Mtl_EyeBrow01"}}},
        {EquipPosition::Mascara, "_Diffuse", {{handler_->eyeLid.get(), "Mtl_EyeLid01"}}},
        {EquipPosition::Eyeshadow, "_MakeupTex", {{handler_->eye.get(), "Mtl_EyeShape01"}}},
        {EquipPosition::Cheek,
         "_CheekTex",
         {{handler_->eye.get(), "Mtl_EyeShape01"}, {head, "Mtl_Face01"}, {head, "Mtl_Mouse01"}}},
        {EquipPosition::Lens, "_Diffuse", {{handler_->basePupil.get(), "Mtl_Pupil01"}}},
        {EquipPosition::Lips, "_MakeupTex", {{head, "Mtl_Mouse01"}}},
        {EquipPosition::Tatoo,
         "_TatooTex",
         {{handler_->eye.get(), "Mtl_EyeShape01"}, {head, "Mtl_Face01"}, {head, "Mtl_Mouse01"}}},
        {EquipPosition::UnderWear,
         "_Diffuse",
         {{handler_->currentUpperCloth(), "UpperBody"}, {handler_->upperBody.get(), "UpperBody"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EquipPositionName(c.pos));
        // A new texture for each case keeps earlier writes out of the count. With a shared one,
        // LowerCloth would find 3 on _Diffuse instead of 2, because the UpperCloth write is still
        // there.
        texture_ = engine::Texture::FromImage(engine::Image(2, 2, 4));
        colors_->ApplyTexture(c.pos, texture_);
        EXPECT_EQ(CountTextured(c.property), static_cast<int>(c.reached.size()));
        for (auto [object, material] : c.reached)
            EXPECT_EQ(MaterialNamed(object, material)->GetTexture(c.property), texture_) << material;
    }
}

TEST_F(ColorChangerTest, UnderwearWithoutATopReachesOnlyTheBodysUpperHalf) {
    PutOn(3, "shirts");
    // Only the record loses the top; the shirt object stays on the character. The count of 1 below
    // therefore shows that the underwear's reach is decided by the record. Going by the worn
    // object would give 2, as in the table test above.
    look_.record.itemStates[static_cast<std::size_t>(EquipPosition::UpperCloth)] =
        ItemState{};  // record: no top
    colors_->ApplyTexture(EquipPosition::UnderWear, texture_);
    EXPECT_EQ(CountTextured("_Diffuse"), 1);
    EXPECT_EQ(MaterialNamed(handler_->upperBody.get(), "UpperBody")->GetTexture("_Diffuse"), texture_);
}

// Here the underwear goes on first and the top second, so the texture has to be carried over when
// the garment is put on.
TEST_F(ColorChangerTest, ANewTopShowsTheWornUnderwear) {
    PutOn(49, "underwear");
    auto underwear = MaterialNamed(handler_->upperBody.get(), "UpperBody")->GetTexture("_Diffuse");
    // Without this, two empty textures would compare equal and the test would pass with no
    // underwear shown.
    ASSERT_NE(underwear, nullptr);
    PutOn(3, "shirts");
    EXPECT_EQ(MaterialNamed(handler_->currentUpperCloth(), "UpperBody")->GetTexture("_Diffuse"), underwear);
}

TEST_F(ColorChangerTest, AFaceMaterialWithASuffixStillMatches) {
    // ApplyTexture looks for the plain name, so after this rename an exact comparison would find
    // nothing. The check below asks for the full new name.
    Head("Mtl_Face01")->SetName("Mtl_Face01 (Instance)");
    colors_->ApplyTexture(EquipPosition::Cheek, texture_);
    EXPECT_EQ(MaterialNamed(handler_->baseHead.get(), "Mtl_Face01 (Instance)")->GetTexture("_CheekTex"),
              texture_);
}

TEST_F(ColorChangerTest, SetColorFallsBackToTheFirstMaterialAndTheNamedTextureDoesNot) {
    GameObject* object = GameObject::Create("Prop");
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    // The only material has a name that none of the named lookups below match, which forces the
    // fallback path.
    renderer->materials.push_back(std::make_shared<Material>("Body"));
    colors_->SetColor(object, "Mtl_Face01", "_Color", {0.5f, 0.25f, 0.125f, 1.0f});
    EXPECT_EQ(renderer->material()->GetColor("_Color"), glm::vec4(0.5f, 0.25f, 0.125f, 1.0f));
    // With a name that matches nothing, the texture call writes nowhere, whereas SetColor has just
    // written to the first material.
    colors_->ApplyTextureHelper(object, "Mtl_Face01", "_Diffuse", texture_);
    EXPECT_EQ(renderer->material()->GetTexture("_Diffuse"), nullptr);
    // The overload without a material name goes straight to the renderer's material.
    colors_->ApplyTextureHelper(object, "_Diffuse", texture_);
    EXPECT_EQ(renderer->material()->GetTexture("_Diffuse"), texture_);
}

TEST_F(ColorChangerTest, ASlotWithoutATextureRowLogsItsNameAndANullTextureChangesNothing) {
    colors_->ApplyTexture(EquipPosition::Ear, texture_);
    // The whole captured log is compared, so a second line would fail this as well as a wrong one.
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{"ApplyTexture with unknwon type : Ear"});
    EXPECT_EQ(CountTextured("_Diffuse") + CountTextured("_MakeupTex"), 0);
    // Cleared so that the last check sees only what the null texture call logs.
    log_.Clear();
    const auto before = Head("Mtl_Mouse01")->GetTexture("_MakeupTex");
    colors_->ApplyTexture(EquipPosition::Lips, nullptr);
    EXPECT_EQ(Head("Mtl_Mouse01")->GetTexture("_MakeupTex"), before);
    EXPECT_TRUE(log_.Texts().empty());
}

TEST_F(ColorChangerTest, AMissingTextureAssetChangesNothing) {
    const auto before = MaterialNamed(handler_->eyeBrow.get(), "Mtl_EyeBrow01")->GetTexture("_Diffuse");
    // The picture is deleted before the item goes on, so there is nothing to load. The brow has to
    // keep its earlier texture instead of being left with an empty one.
    std::filesystem::remove(content_ /
                            ("Resources/Item/Makeup/" + StyleDB::GetItemDB(7, "eyebrow")->tex_name + ".png"));
    PutOn(7, "eyebrow");
    EXPECT_EQ(MaterialNamed(handler_->eyeBrow.get(), "Mtl_EyeBrow01")->GetTexture("_Diffuse"), before);
}

TEST_F(ColorChangerTest, ThePaletteInstanceBesideTheControllerColoursTheCurrentHair) {
    GameObject* host = GameObject::Create("Host");
    auto* palette = host->AddComponent<ColorChanger>();
    ModelHandler* current = nullptr;
    // The lambda captures current by reference. Assigning current later switches the palette to a
    // character without touching the palette itself.
    palette->handlerLookup = [&] { return current; };
    EXPECT_EQ(palette->GetHairColor(), engine::Color{});
    palette->SetHairColor1({1, 0, 0, 1});  // no character: nothing to colour, nothing breaks

    current = handler_;
    EXPECT_EQ(palette->GetHairColor(), engine::Color{});  // no hair yet
    PutOn(34, "hair");
    // Each field gets a different colour, so a value written to the wrong property shows up.
    PaletteDB entry;
    entry.hair_color = "#FF0000";
    entry.hair_color2 = "#808080";
    entry.hair_rimColor = "#00FF00";
    entry.hair_specularColor = "#0000FF";
    entry.brow_color = "#102030";
    palette->ApplyHairPalette(entry);
    palette->ApplyBrowPalette(entry);
    EXPECT_EQ(palette->GetHairColor(), (engine::Color{1, 0, 0, 1}));
    const engine::Color gray = *ParseHtmlString("#808080");
    EXPECT_EQ(palette->GetHairColor2(), gray);
    // The rim, specular and outline colours have no getter used here, so they are read from the
    // hair's main material.
    Material* hair = ColorChanger::MainMaterial(handler_->currentHair());
    EXPECT_EQ(hair->GetColor("_RimColor"), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(hair->GetColor("_SpecularColor"), glm::vec4(0, 0, 1, 1));
    const glm::vec4 outline = hair->GetColor("_ASEOutlineColor");
    // The outline is the second hair colour darkened to nine tenths: 128/255 is about 0.502, which
    // gives about 0.452. The product can round differently, hence the tolerance.
    EXPECT_NEAR(outline.r, 0.9f * gray.r, 1e-6f);  // 0.45 for a grey of 0.5
    EXPECT_NEAR(outline.g, 0.9f * gray.g, 1e-6f);
    // Alpha is left out of the darkening; scaled like the rest it would be 0.9.
    EXPECT_EQ(outline.a, 1.0f);
    EXPECT_EQ(palette->GetEyebrowColor(), *ParseHtmlString("#102030"));

    // A colour that does not parse is logged and left as it was.
    entry.hair_color = "red";
    // Only the first colour is unreadable now. The call logs it and the hair keeps the red from
    // the first palette.
    palette->ApplyHairPalette(entry);
    EXPECT_TRUE(log_.Has("Color Parsing Error : red"));
    EXPECT_EQ(palette->GetHairColor(), (engine::Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace character_test
