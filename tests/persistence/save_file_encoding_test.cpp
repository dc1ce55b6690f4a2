/*
 * Checks the save file encoding byte by byte and through round trips, for looks, accounts and
 * pictures. Three kinds of check work together: fixed byte sequences compared with the encoder's
 * output, a separate Walker that parses the encoding without using SaveFileReader, and decodes of
 * what the codec itself wrote. The Walker learns what type a value has only from its member name,
 * and proves that the stored offsets land on their closing bytes. The later tests shorten or patch
 * valid files and expect the decoder to return an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "character/save_context.h"
#include "engine/scene/transform.h"
#include "persistence/account_save.h"
#include "persistence/save_file_codec.h"
#include "persistence/save_file_reader.h"
#include "persistence/save_file_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A look with something in every kind of member, including empty slots whose
// colours, position and rotation are not the defaults.
SaveContext SampleLook() {
    SaveContext look;
    // Slot 0 is the first and slot 39 the last of the 40 item states, so both ends of the array
    // carry data, with default slots in between.
    look.itemStates[0] = ItemState(34, "hair");
    look.itemStates[0].color1 = {0.25f, 0.5f, 0.75f, 1.0f};
    look.itemStates[2] = ItemState(3, "onepiece");
    look.itemStates[2].color2 = {1.0f, 0.0f, 0.125f, 0.5f};
    look.itemStates[5].color1 = {0.1f, 0.2f, 0.3f, 0.4f};  // empty slot, coloured
    look.itemStates[5].position = {1.5f, -2.0f, 3.25f};
    look.itemStates[5].rot = engine::Transform::FromEulerDegrees({10.0f, 20.0f, 30.0f});
    look.itemStates[39] = ItemState(7, "한글 타입");  // UTF-8 survives
    look.cameraPosition = {0.0f, 1.2f, -3.5f};
    look.cameraRotation = engine::Transform::FromEulerDegrees({15.0f, 200.0f, 0.0f});
    look.hairPaletteIndex = 4;
    // A negative index, so the sign has to survive the four stored bytes.
    look.browPaletteIndex = -2;
    return look;
}

// Same rotation (q and -q are the same), to within float rounding through Euler angles.
::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
    // The dot product of unit quaternions is the cosine of half the angle between them, and abs
    // folds q and -q together. A limit of 0.99999 gives a half angle of about 0.26 degrees, so
    // rotations up to roughly half a degree apart count as the same.
    const float dot = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    if (dot > 0.99999f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ, |dot| = " << dot;
}

// ---- an independent walk of the encoding, driven by member names ----------

enum class Kind {
    // Scalars and strings follow their presence byte directly; Bytes and ItemStates are arrays
    // with a rank and a length; Record is two counted lists of named members.
    Bool,
    Int32,
    Float,
    String,
    Enum,
    Bytes,
    Record,
    ItemStates,
    // From here on the values are blocks with begin and end markers, and Walker::Value sends them
    // to Block through its default branch.
    Vector,
    Rotation,
    Color,
    Picture
};

// The stream stores names but no type tags, so the walk can't know a value's size without this
// table. A member added to the encoding needs a row here. The lookup is case sensitive: "color1"
// is the field and "Color1" the property, and both are written.
Kind KindOf(const std::string& name) {
    static const std::map<std::string, Kind> kinds = {{"SaveVersion", Kind::Int32},
                                                      {"itemStates", Kind::ItemStates},
                                                      {"cameraPosition", Kind::Vector},
                                                      {"cameraRotation", Kind::Rotation},
                                                      {"hairPaletteIndex", Kind::Int32},
                                                      {"browPaletteIndex", Kind::Int32},
                                                      {"equipItemType", Kind::String},
                                                      {"equipItemID", Kind::Int32},
                                                      {"color1", Kind::Color},
                                                      {"color2", Kind::Color},
                                                      {"Color1", Kind::Color},
                                                      {"Color2", Kind::Color},
                                                      {"position", Kind::Vector},
                                                      {"rot", Kind::Rotation},
                                                      {"eulerAngles", Kind::Vector},
                                                      {"x", Kind::Float},
                                                      {"y", Kind::Float},
                                                      {"z", Kind::Float},
                                                      {"w", Kind::Float},
                                                      {"r", Kind::Float},
                                                      {"g", Kind::Float},
                                                      {"b", Kind::Float},
                                                      {"a", Kind::Float},
                                                      {"loginAccountType", Kind::Int32},
                                                      {"IsFirstLogin", Kind::Bool},
                                                      {"IsUserAgreed", Kind::Bool},
                                                      {"BgmPlay", Kind::Bool},
                                                      {"EffectPlay", Kind::Bool},
                                                      {"UserID", Kind::String},
                                                      {"UserEmail", Kind::String},
                                                      {"width", Kind::Int32},
                                                      {"height", Kind::Int32},
                                                      {"rawTextureData", Kind::Bytes},
                                                      {"dimension", Kind::Enum},
                                                      {"filterMode", Kind::Enum},
                                                      {"anisoLevel", Kind::Int32},
                                                      {"wrapMode", Kind::Enum},
                                                      {"wrapModeU", Kind::Enum},
                                                      {"wrapModeV", Kind::Enum},
                                                      {"wrapModeW", Kind::Enum},
                                                      {"mipMapBias", Kind::Float},
                                                      {"name", Kind::String},
                                                      {"hideFlags", Kind::Enum}};
    auto it = kinds.find(name);
    if (it == kinds.end()) ADD_FAILURE() << "walk met an unexpected member " << name;
    return it == kinds.end() ? Kind::Int32 : it->second;
}

// A cursor over one encoded value. Value reads the presence byte and dispatches, Members and Block
// call back into Value for what they contain, and pos moves forward only. The bytes are held by
// reference, so the vector must outlive the walker.
struct Walker {
    const Bytes& bytes;
    std::size_t pos = 0;
    // Totals over the whole walk, nested blocks included; a caller compares blocks with the number
    // it expects.
    int blocks = 0;
    int entries = 0;

    // at() throws when the cursor is past the end, so a walk that runs off the data fails the test
    // instead of reading stray memory.
    std::uint8_t U8() { return bytes.at(pos++); }
    // Integers are little-endian: byte i is shifted left by 8 * i. The bytes 02 01 followed by
    // zeros give 0x0102, which is 258. Assembling in an unsigned type keeps the shifts well
    // defined for negative values.
    std::int64_t I64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(U8()) << (8 * i);
        return std::int64_t(v);
    }
    std::int32_t I32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(U8()) << (8 * i);
        return std::int32_t(v);
    }
    // The length prefix holds seven bits per byte, lowest group first, and a set top bit means
    // another byte follows. 0x0B is length 11; 0x80 0x01 is 0 + (1 << 7) = 128. The length counts
    // bytes, not characters, which matters for UTF-8 text.
    std::string Str() {
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = U8();
            length |= std::size_t(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        std::string s(bytes.begin() + pos, bytes.begin() + pos + length);
        pos += length;
        return s;
    }
    // A record is a field count with its members, then a property count with its members. The
    // second count is present even when it is zero, so both rounds must run. Members carry no
    // offset or marker; misjudging one value's size would throw off all that follows.
    void Members() {
        for (int part = 0; part < 2; ++part) {
            const int count = I32();
            for (int i = 0; i < count; ++i) {
                const std::string name = Str();
                Value(KindOf(name));
            }
        }
    }
    void Block(Kind kind) {
        // Block layout: 0x66, an eight-byte offset, the entries, then 0x67. The message uses pos -
        // 1 because U8 has already stepped over the marker.
        ASSERT_EQ(U8(), 0x66) << "at " << pos - 1;
        const std::int64_t close = I64();
        ++blocks;
        // Looks at the next byte without consuming it: 0x64 opens another entry, and anything else
        // ends the list and must turn out to be the closing 0x67.
        while (bytes.at(pos) == 0x64) {
            ++pos;
            const std::string name = Str();
            // Each entry has an offset of its own, counted from the start of the data like the
            // block's.
            const std::int64_t entryClose = I64();
            ++entries;
            Value(KindOf(name));
            // Compared before the marker is read, since the offset names the position of the 0x65
            // byte itself, not the one after it. The block's offset and its 0x67 are checked the
            // same way below.
            ASSERT_EQ(std::int64_t(pos), entryClose) << "entry " << name;
            ASSERT_EQ(U8(), 0x65);
        }
        ASSERT_EQ(std::int64_t(pos), close) << "block opened before " << close;
        ASSERT_EQ(U8(), 0x67);
    }
    // Returns void because the ASSERT macros, which return from the current function on failure,
    // can only be used in void functions.
    void Value(Kind kind) {
        const std::uint8_t presence = U8();
        ASSERT_LE(presence, 1);
        // An absent value is the single byte 0, with no payload to step over.
        if (presence == 0) return;
        switch (kind) {
            case Kind::Bool:
                ASSERT_LE(U8(), 1);
                break;
            case Kind::Int32:
            case Kind::Float:
                // Both take four bytes; the walk cares about sizes and positions, so a float
                // needn't be interpreted.
                I32();
                break;
            case Kind::String:
            case Kind::Enum:
                // Enum values are stored as their names in text, not as numbers.
                Str();
                break;
            case Kind::Bytes:
            case Kind::ItemStates: {
                // Arrays start with a rank, which has to be 1, and then the element count.
                ASSERT_EQ(I32(), 1) << "rank";
                const int length = I32();
                for (int i = 0; i < length; ++i) {
                    if (kind == Kind::Bytes) {
                        // Each array element has its own presence byte, so one byte of picture
                        // data takes two bytes in the file.
                        ASSERT_EQ(U8(), 1);
                        U8();
                    } else {
                        // An item state is a full record with its own presence byte, so it goes
                        // back through Value.
                        Value(Kind::Record);
                    }
                }
                break;
            }
            case Kind::Record:
                Members();
                break;
            default:
                Block(kind);
        }
    }
};

TEST(SaveFileEncoding, LookFileStartsWithPresenceFieldCountAndFirstName) {
    const Bytes bytes = SaveFileCodec::EncodeSaveContext(SaveContext{});
    // Presence 1, then the field count 6 in four little-endian bytes, then 0x0B, the length of the
    // 11-letter name. The name therefore fills offsets 6 to 16 and its value starts at 17.
    const Bytes head = {0x01, 0x06, 0x00, 0x00, 0x00, 0x0B};
    ASSERT_GT(bytes.size(), 17u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), head);
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 17), "SaveVersion");
    // SaveVersion's value follows: present, 0.
    EXPECT_EQ(Bytes(bytes.begin() + 17, bytes.begin() + 22), (Bytes{1, 0, 0, 0, 0}));
}

TEST(SaveFileEncoding, EmptyItemTypeIsPresentWithZeroLength) {
    // In a default look each item type is an empty string, so the first match of the name, in the
    // first item state, will do.
    const Bytes bytes = SaveFileCodec::EncodeSaveContext(SaveContext{});
    const std::string name = "equipItemType";
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos);
    // Names shorter than 128 bytes have a one-byte length prefix, here 13, right before the text.
    EXPECT_EQ(bytes[at - 1], name.size());
    // An empty string is written as present with length 0. That differs from an absent string,
    // whose presence byte is 0 with nothing after it.
    EXPECT_EQ(bytes[at + name.size()], 0x01);
    EXPECT_EQ(bytes[at + name.size() + 1], 0x00);
    // ... and then the next member's name.
    EXPECT_EQ(text.substr(at + name.size() + 3, 11), "equipItemID");
}

TEST(SaveFileEncoding, TypedBlockOffsetsPointAtClosingBytes) {
    AccountInfo account;
    account.SetUserID("id-1");
    engine::Image picture(6, 4, 4);
    auto pictureBytes = SaveFileCodec::EncodePicture(picture);
    ASSERT_TRUE(pictureBytes) << pictureBytes.error();

    struct Case {
        const char* what;
        Bytes bytes;
        Kind kind;
        int blocks;
    };
    // Per item state: two colour fields, two colour properties, position, rot and its eulerAngles.
    const Case cases[] = {{"look", SaveFileCodec::EncodeSaveContext(SampleLook()), Kind::Record, 40 * 7 + 3},
                          {"account", SaveFileCodec::EncodeAccountInfo(account), Kind::Record, 0},
                          {"picture", *pictureBytes, Kind::Picture, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walker walker{c.bytes};
        walker.Value(c.kind);
        // The walk must end exactly at the end of the data, so bytes left over after the top-level
        // value fail as well.
        EXPECT_EQ(walker.pos, c.bytes.size());
        EXPECT_EQ(walker.blocks, c.blocks);
    }
}

TEST(SaveFileEncoding, LookRoundTripKeepsEveryMember) {
    const SaveContext written = SampleLook();
    auto read = SaveFileCodec::DecodeSaveContext(SaveFileCodec::EncodeSaveContext(written));
    ASSERT_TRUE(read) << read.error();
    // Rotations come back through their Euler angles, so they are compared as rotations.
    for (std::size_t i = 0; i < written.itemStates.size(); ++i) {
        SCOPED_TRACE(i);
        const ItemState& a = written.itemStates[i];
        const ItemState& b = read->itemStates[i];
        // Ids, colours and positions are compared exactly, since they are stored without
        // conversion; only rotations get a tolerance.
        EXPECT_EQ(a.equipItemType, b.equipItemType);
        EXPECT_EQ(a.equipItemID, b.equipItemID);
        EXPECT_EQ(a.color1, b.color1);
        EXPECT_EQ(a.color2, b.color2);
        EXPECT_EQ(a.position, b.position);
        EXPECT_TRUE(SameRotation(a.rot, b.rot));
    }
    // Exact comparison on purpose: SameRotation would also accept -q or a slightly turned result.
    EXPECT_EQ(read->itemStates[0].rot, glm::quat(1, 0, 0, 0)) << "identity survives exactly";
    EXPECT_EQ(read->cameraPosition, written.cameraPosition);
    EXPECT_TRUE(SameRotation(read->cameraRotation, written.cameraRotation));
    EXPECT_EQ(read->hairPaletteIndex, 4);
    EXPECT_EQ(read->browPaletteIndex, -2);
}

// A rotation block with the given entries in this order; "eulerAngles" takes degrees.
std::vector<std::uint8_t> RotationBlock(const std::vector<std::pair<std::string, glm::vec3>>& entries) {
    // Writes the block by hand through SaveFileWriter so that the entry order can be chosen. The
    // value returned by each Begin call goes to the matching End call, and an entry must be ended
    // before the block around it.
    SaveFileWriter out;
    auto block = out.BeginBlock();
    for (const auto& [name, value] : entries) {
        auto entry = out.BeginEntry(name);
        if (name == "eulerAngles") {
            out.VectorValue(value);
        } else {
            // Components other than "eulerAngles" use only the x of their vec3, so {"w", {1, 0,
            // 0}} writes w = 1 and an empty {} writes 0.
            out.FloatValue(value.x);
        }
        out.EndEntry(entry);
    }
    out.EndBlock(block);
    return out.Take();
}

TEST(SaveFileEncoding, RotationReaderAppliesEntriesInFileOrder) {
    // A quarter turn about y has y and w near 0.707. In the "euler first" case the later entries
    // replace them with 0 and 1, which gives the identity.
    const glm::quat quarterTurnY = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::quat identity(1, 0, 0, 0);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, glm::vec3>> entries;
        glm::quat expected;
    };
    // x, y, z, w say identity and "eulerAngles" a quarter turn: whichever comes last wins.
    const Case cases[] = {
        {"euler last, as written",
         {{"x", {}}, {"y", {}}, {"z", {}}, {"w", {1, 0, 0}}, {"eulerAngles", {0, 90, 0}}},
         quarterTurnY},
        {"euler first",
         {{"eulerAngles", {0, 90, 0}}, {"x", {}}, {"y", {}}, {"z", {}}, {"w", {1, 0, 0}}},
         identity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = RotationBlock(c.entries);
        SaveFileReader in(bytes);
        auto rotation = in.RotationValue();
        ASSERT_TRUE(rotation) << rotation.error();
        EXPECT_TRUE(SameRotation(*rotation, c.expected));
        // The reader must also have consumed the closing marker, or the next value in a file would
        // be read from the wrong place.
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(SaveFileEncoding, UnknownBlockEntriesAreSkippedAndUnknownRecordMembersFail) {
    SaveFileWriter out;
    auto block = out.BeginBlock();
    // An unknown entry can be skipped because its offset tells where it closes, whatever it
    // contains.
    auto extra = out.BeginEntry("futureEntry");
    out.VectorValue({9, 9, 9});  // a nested block, skipped whole
    out.EndEntry(extra);
    auto x = out.BeginEntry("x");
    out.FloatValue(2.5f);
    out.EndEntry(x);
    out.EndBlock(block);
    SaveFileReader blockReader(out.bytes());
    auto vector = blockReader.VectorValue();
    ASSERT_TRUE(vector) << vector.error();
    // x is still found after the skipped entry, and y and z, which have no entry here, stay 0.
    EXPECT_EQ(*vector, glm::vec3(2.5f, 0.0f, 0.0f));

    // Record members have no offset, so a reader can't tell where an unknown member's value ends.
    // Decoding has to fail, and the error names the member.
    SaveFileWriter record;
    record.BeginRecord(1);
    record.Member("futureField");
    record.Int32Value(1);
    // The property count is needed even when it is 0, as the record's second list.
    record.BeginProperties(0);
    auto read = SaveFileCodec::DecodeSaveContext(record.bytes());
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("futureField"), std::string::npos) << read.error();
}

TEST(SaveFileEncoding, AccountRoundTripWithAndWithoutProperties) {
    AccountInfo written;
    written.loginAccountType = 2;
    written.IsFirstLogin = false;
    written.IsUserAgreed = true;
    written.BgmPlay = false;

    // userID and userEMail are unset here. They are still written by name, as members whose value
    // is absent, so the property count and order don't depend on sign-in.
    const Bytes withoutProperties = SaveFileCodec::EncodeAccountInfo(written);
    // Both properties absent: name, presence 0, at the very end.
    const Bytes tail = {6,   'U', 's', 'e', 'r', 'I', 'D', 0,   9, 'U',
                        's', 'e', 'r', 'E', 'm', 'a', 'i', 'l', 0};
    ASSERT_GE(withoutProperties.size(), tail.size());
    EXPECT_EQ(Bytes(withoutProperties.end() - tail.size(), withoutProperties.end()), tail);

    AccountInfo signedIn = written;
    signedIn.SetUserID("u-42");
    signedIn.SetUserEmail("someone@example.com.fb");
    const Bytes withProperties = SaveFileCodec::EncodeAccountInfo(signedIn);

    auto read = SaveFileCodec::DecodeAccountInfo(withProperties);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, signedIn);
    EXPECT_EQ(read->userID, "u-42");
    EXPECT_EQ(read->userEMail, "someone@example.com.fb");

    // Absent strings must come back as empty optionals, not as empty strings.
    read = SaveFileCodec::DecodeAccountInfo(withoutProperties);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, written);
    EXPECT_FALSE(read->userID.has_value());
    EXPECT_FALSE(read->userEMail.has_value());

    // The last string's prefix promises 22 bytes, but only 19 remain after the cut, so decoding
    // must fail instead of returning a shortened value.
    Bytes cut(withProperties.begin(), withProperties.end() - 3);
    EXPECT_FALSE(SaveFileCodec::DecodeAccountInfo(cut));
}

TEST(SaveFileEncoding, PictureRoundTripKeepsPixelsAndWritesSamplingSettings) {
    // Width and height differ, so swapping them would show.
    engine::Image image(21, 30, 4);
    // 7 has no common factor with 256, so the pattern runs through all 256 byte values before
    // repeating; a shifted or reordered pixel buffer would not compare equal.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = std::uint8_t(i * 7);
    auto bytes = SaveFileCodec::EncodePicture(image);
    ASSERT_TRUE(bytes) << bytes.error();
    auto read = SaveFileCodec::DecodePicture(*bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->width, 21);
    EXPECT_EQ(read->height, 30);
    EXPECT_EQ(read->pixels, image.pixels);

    const std::string text(bytes->begin(), bytes->end());
    // Each text is searched with its length prefix in front. Some literals are split because a hex
    // escape takes in all hex digits that follow: "\x08Bilinear" would read the B as part of the
    // escape.
    for (const char* expected : {"\x05Tex2D",
                                 "\x08"
                                 "Bilinear",
                                 "\x05"
                                 "Clamp",
                                 "\x09hideFlags\x00", "\x04None"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    // rawTextureData: every PNG byte is a present value; the PNG signature leads.
    const std::size_t raw = text.find("rawTextureData");
    ASSERT_NE(raw, std::string::npos);
    // 14 + 8 + 1 + 4 + 4 puts the first element 31 bytes after the start of the name. Elements
    // alternate presence and data, so the signature bytes 0x89 and 'P' each follow a 1.
    const std::size_t firstElement = raw + 14 + 8 + 1 + 4 + 4;  // name, offset, presence, rank, length
    EXPECT_EQ(Bytes(bytes->begin() + firstElement, bytes->begin() + firstElement + 4),
              (Bytes{1, 0x89, 1, 'P'}));
}

// ---- corrupt input --------------------------------------------------------------

Bytes Patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> with) {
    // Overwrites in place and keeps the size; the caller must leave room for the new bytes after
    // the given position. The input is taken by value, so the caller's good file stays intact for
    // the next case.
    std::copy(with.begin(), with.end(), bytes.begin() + at);
    return bytes;
}

TEST(SaveFileEncoding, EveryPrefixOfARealFileFailsCleanly) {
    engine::Image small(5, 3, 4);
    const auto picture = SaveFileCodec::EncodePicture(small);
    ASSERT_TRUE(picture);
    const Bytes look = SaveFileCodec::EncodeSaveContext(SampleLook());
    const Bytes account = SaveFileCodec::EncodeAccountInfo(AccountInfo{});
    // The look file repeats one item-state layout 40 times: every prefix through
    // the head and the first item states, every prefix through the tail (camera
    // pose, palette indices), and a stride through the middle.
    std::vector<std::size_t> lookCuts;
    // n stays below look.size(), so the complete file, which would decode, is not among the cuts.
    // The first one, n = 0, is the empty file.
    for (std::size_t n = 0; n < look.size(); n += (n < 1400 || n + 200 > look.size()) ? 1 : 101)
        lookCuts.push_back(n);
    for (std::size_t n : lookCuts) {
        // The span views the first n bytes without copying them, which keeps this many decodes
        // cheap.
        auto read = SaveFileCodec::DecodeSaveContext(std::span(look.data(), n));
        ASSERT_FALSE(read) << "look prefix of " << n << " bytes decoded";
        ASSERT_FALSE(read.error().empty());
    }
    for (std::size_t n = 0; n < account.size(); ++n) {
        ASSERT_FALSE(SaveFileCodec::DecodeAccountInfo(std::span(account.data(), n))) << n;
    }
    for (std::size_t n = 0; n < picture->size(); ++n) {
        ASSERT_FALSE(SaveFileCodec::DecodePicture(std::span(picture->data(), n))) << n;
    }
}

// A look record holding "SaveVersion" 0 and nothing else.
Bytes SaveVersionAlone() {
    // Presence, field count 1, then the name length 11.
    Bytes bytes{0x01, 1, 0, 0, 0, 11};
    for (char c : std::string("SaveVersion")) bytes.push_back(static_cast<std::uint8_t>(c));
    for (std::uint8_t b : {0x01, 0, 0, 0, 0, /* no properties */ 0, 0, 0, 0}) bytes.push_back(b);
    return bytes;
}

TEST(SaveFileEncoding, CorruptLookFilesFailWithAReason) {
    const Bytes good = SaveFileCodec::EncodeSaveContext(SaveContext{});
    // The unpatched file has to decode first; otherwise the failures below would prove nothing
    // about the patches.
    ASSERT_TRUE(SaveFileCodec::DecodeSaveContext(good));
    // Layout of the start: [0] presence, [1..4] field count, [5] name length, [6..16] "SaveVersion",
    // [17] presence, [18..21] value, [22] length 10, [23..32] "itemStates", [33] presence,
    // [34..37] rank, [38..41] length, [42] first item state's presence.
    const std::size_t firstBlock = [&] {
        // Finds the field "color1" of the first item state; the search is case sensitive, so the
        // property "Color1" can't match.
        const std::string text(good.begin(), good.end());
        return text.find("color1") + 6 + 1;  // the 0x66 after its presence byte
    }();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes trailing = good;
    trailing.push_back(0);
    // From firstBlock, byte 0 is the block marker, bytes 1 to 8 its offset and byte 9 the first
    // entry's marker. The array length patch changes only the low byte, turning 40 into 39. As a
    // name length, ff ff ff ff 0f decodes to 4294967295, while the next case keeps the
    // continuation bit set through five bytes and needs a sixth.
    const Case cases[] = {
        {"empty file", {}},
        {"absent value", {0x00}},
        {"presence byte 2", Patched(good, 0, {0x02})},
        {"negative field count", Patched(good, 1, {0xff, 0xff, 0xff, 0xff})},
        {"huge field count", Patched(good, 1, {0xff, 0xff, 0xff, 0x7f})},
        {"huge name length", Patched(good, 5, {0xff, 0xff, 0xff, 0xff, 0x0f})},
        {"name length past five bytes", Patched(good, 5, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
        {"array rank 2", Patched(good, 34, {0x02})},
        {"huge array length", Patched(good, 38, {0xff, 0xff, 0xff, 0x7f})},
        {"39 item states", Patched(good, 38, {39})},
        {"wrong block marker", Patched(good, firstBlock, {0x65})},
        {"block offset past the end", Patched(good, firstBlock + 1, {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0})},
        {"block offset backwards", Patched(good, firstBlock + 1, {0, 0, 0, 0, 0, 0, 0, 0})},
        {"negative block offset",
         Patched(good, firstBlock + 1, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {"wrong entry marker", Patched(good, firstBlock + 9, {0x63})},
        {"trailing byte", trailing},
        // A look needs every member it is written with: the camera pose among them.
        {"a record with no members", {0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a record with its version alone", SaveVersionAlone()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = SaveFileCodec::DecodeSaveContext(c.bytes);
        ASSERT_FALSE(read);
        EXPECT_FALSE(read.error().empty());
    }
    // The one member present is accepted, so the error names the next one a look needs.
    auto bare = SaveFileCodec::DecodeSaveContext(SaveVersionAlone());
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error(), "record lacks its member \"itemStates\"");
}

TEST(SaveFileEncoding, PictureWithABogusSizeFailsBeforeDecoding) {
    engine::Image image(4, 4, 4);
    auto bytes = SaveFileCodec::EncodePicture(image);
    ASSERT_TRUE(bytes);
    const std::string text(bytes->begin(), bytes->end());
    // Points at the low byte of the stored width, past the eight-byte offset every block entry has
    // after its name.
    const std::size_t width = text.find("width") + 5 + 8 + 1;  // name, entry offset, presence
    struct Case {
        const char* what;
        std::initializer_list<std::uint8_t> value;
    };
    // Values are little-endian: {0, 0, 0, 0x40} is 1073741824. The last case is a plausible size
    // on its own, and is wrong only because the PNG data inside is 4 wide, not 5.
    const Case cases[] = {{"zero", {0, 0, 0, 0}},
                          {"negative", {0xff, 0xff, 0xff, 0xff}},
                          {"huge", {0, 0, 0, 0x40}},
                          {"disagrees with the PNG", {5, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case patches a fresh copy, so one bogus width doesn't carry over to the next.
        EXPECT_FALSE(SaveFileCodec::DecodePicture(Patched(*bytes, width, c.value)));
    }
}

}  // namespace
