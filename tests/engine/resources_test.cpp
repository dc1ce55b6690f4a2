// Assets under the content root, and the settings store.
#include "engine/resources/resources.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"
#include "engine/platform/key_value_store.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Creates missing parent directories and replaces an existing file, so tests also use it for
// edits. The temporary stream closes at the end of the statement, so the text is on disk before
// the caller goes on. Binary mode keeps line ends as given.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A fresh directory per test and the log lines written meanwhile.
class TempDirTest : public ::testing::Test {
protected:
    // dir_ is empty until this has run, so a derived fixture has to call it before building paths
    // from dir_.
    void SetUp() override { dir_ = temp_.Create(); }
    int Count(LogLevel level, std::string_view fragment = "") {
        return log_.CountContaining(level, fragment);
    }
    // Captured lines add up over a test; loops that expect an exact count per case clear them
    // first.
    void ClearLog() { log_.Clear(); }

    test_support::TempDir temp_;
    test_support::LogCapture log_;
    fs::path dir_;
};

// Resources keeps its root and cache in static state shared by the whole process. This fixture
// therefore points the root at a small tree of its own and puts the old root back afterwards.
class ResourcesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        previousRoot_ = Resources::ContentRoot();
        root_ = dir_ / "content";
        // Two files share the stem "hairs", which lets a test see which extension wins.
        WriteText(root_ / "Resources" / "DB" / "hairs.json", R"({"rows": 3})");
        WriteText(root_ / "Resources" / "DB" / "hairs.txt", "the text twin");
        WriteText(root_ / "Resources" / "notes.txt", "plain notes");
        Resources::SetContentRoot(root_);
    }
    void TearDown() override {
        // Empties the cache as well as restoring the root; otherwise an asset from this tree could
        // answer a later test that asks for the same path.
        Resources::UnloadAll();
        Resources::SetContentRoot(previousRoot_);
        TempDirTest::TearDown();
    }
    fs::path Res(const std::string& relative) const { return root_ / "Resources" / relative; }

    fs::path previousRoot_;
    fs::path root_;
};

TEST_F(ResourcesTest, LoadsTextAssetsByPathWithoutExtension) {
    auto hairs = Resources::LoadText("DB/hairs");
    ASSERT_NE(hairs, nullptr);
    EXPECT_EQ(hairs->text, R"({"rows": 3})");  // .json is tried before .txt
    EXPECT_EQ(hairs->path(), "DB/hairs");
    auto notes = Resources::LoadText("notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->text, "plain notes");

    EXPECT_EQ(Resources::LoadText("DB/missing"), nullptr);
    EXPECT_EQ(Resources::LoadText("DB"), nullptr);  // a directory is not an asset
    // A missing asset is an ordinary answer: null, with no error logged.
    EXPECT_EQ(Count(LogLevel::Error), 0);
}

TEST_F(ResourcesTest, CachesUntilUnloaded) {
    auto first = Resources::LoadText("notes");
    ASSERT_NE(first, nullptr);
    WriteText(Res("notes.txt"), "edited");
    auto second = Resources::LoadText("notes");
    // The same object comes back although the file changed, so a cache hit does not look at the
    // disk.
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(second->text, "plain notes");

    Resources::Unload("notes");
    auto third = Resources::LoadText("notes");
    ASSERT_NE(third, nullptr);
    // first still holds the old asset, so its address cannot be reused and differing pointers
    // really mean a new object.
    EXPECT_NE(third.get(), first.get());
    EXPECT_EQ(third->text, "edited");

    WriteText(Res("notes.txt"), "edited again");
    Resources::UnloadAll();
    EXPECT_EQ(Resources::LoadText("notes")->text, "edited again");
}

TEST_F(ResourcesTest, RefusesPathsThatLeaveTheRoot) {
    WriteText(dir_ / "secret.txt", "outside");
    // "../secret" and "DB/../../secret" both lead from Resources to this file. Because it exists,
    // a null answer shows a refusal and not just a failed search.
    WriteText(root_ / "secret.txt", "beside Resources");
    const char* paths[] = {"/etc/hostname", "../secret", "DB/../../secret", "..", "DB\\hairs",
                           "C:/secret",     ""};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        ClearLog();
        EXPECT_EQ(Resources::LoadText(path), nullptr);
        EXPECT_FALSE(Resources::Resolve(path, {".txt"}).has_value());
        // At least one, not exactly one, since both LoadText and Resolve were given the path.
        EXPECT_GE(Count(LogLevel::Error, "refused path"), 1);
    }
}

TEST_F(ResourcesTest, RefusesALinkThatLeadsOutsideTheRoot) {
    WriteText(dir_ / "outside" / "secret.txt", "outside");
    // A sibling whose name merely starts like the root's is still outside it.
    WriteText(root_ / "ResourcesOther" / "secret.txt", "sibling");
    WriteText(Res("inside.txt"), "inside");
    fs::create_symlink(dir_ / "outside" / "secret.txt", Res("file_link.txt"));
    fs::create_directory_symlink(dir_ / "outside", Res("dir_link"));
    // A plain text comparison would accept this target, because "ResourcesOther" begins with
    // "Resources". The check has to compare whole path components.
    fs::create_symlink(root_ / "ResourcesOther" / "secret.txt", Res("sibling_link.txt"));
    fs::create_symlink(Res("inside.txt"), Res("inner_link.txt"));

    for (const char* path : {"file_link", "dir_link/secret", "sibling_link"}) {
        SCOPED_TRACE(path);
        ClearLog();
        EXPECT_EQ(Resources::LoadText(path), nullptr);
        // One lookup per path here, so exactly one refusal is expected.
        EXPECT_EQ(Count(LogLevel::Error, "refused path"), 1);
    }
    // A link that stays inside is fine.
    ClearLog();
    auto inner = Resources::LoadText("inner_link");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->text, "inside");
    EXPECT_EQ(Count(LogLevel::Error), 0);
}

struct Blob : Asset {
    std::size_t size = 0;
};

TEST_F(ResourcesTest, RegisteredLoadersReadTheirOwnExtensions) {
    WriteText(Res("Data/pack.blob"), "12345");
    // The loader hands back a base Asset pointer, and Load<Blob> returns it as a Blob. It
    // therefore has to create the type it is registered for.
    Resources::RegisterLoader<Blob>({".blob"}, [](const fs::path& file) -> std::shared_ptr<Asset> {
        auto blob = std::make_shared<Blob>();
        blob->size = fs::file_size(file);
        return blob;
    });
    auto blob = Resources::Load<Blob>("Data/pack");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->size, 5u);
    // Cached per type: the same path as text is a different asset.
    EXPECT_EQ(Resources::LoadText("Data/pack"), nullptr);

    // A type without a loader gives null and logs an error, unlike a file that is merely missing.
    struct Unregistered : Asset {};
    EXPECT_EQ(Resources::Load<Unregistered>("Data/pack"), nullptr);
    EXPECT_EQ(Count(LogLevel::Error, "no loader"), 1);
}

using KeyValueStoreTest = TempDirTest;

TEST_F(KeyValueStoreTest, CommittedEntriesReadBackInANewStore) {
    // "data" does not exist yet, so Commit has to create it.
    const fs::path file = dir_ / "data" / "prefs.json";
    {
        KeyValueStore store(file);
        EXPECT_FALSE(store.HasKey("locale"));
        EXPECT_EQ(store.GetString("locale", "ko"), "ko");
        store.SetString("locale", "ja");
        store.SetString("volume", "0.5");
        store.SetString("quote", "say \"hi\"\n");
        store.SetString("gone", "x");
        store.DeleteKey("gone");
        EXPECT_TRUE(store.Commit());
    }
    // The first store is already destroyed, so these values can come only from the file. The quote
    // and line break in one of them test the JSON escaping.
    KeyValueStore reread(file);
    EXPECT_EQ(reread.GetString("locale"), "ja");
    EXPECT_EQ(reread.GetString("volume"), "0.5");
    EXPECT_EQ(reread.GetString("quote"), "say \"hi\"\n");
    EXPECT_FALSE(reread.HasKey("gone"));
    // Opening a store whose file does not exist yet is normal and must not warn.
    EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0);
}

TEST_F(KeyValueStoreTest, UnusableFileIsKeptOnceUnderItsOwnNameAndTheStoreStartsEmpty) {
    const fs::path file = dir_ / "prefs.json";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    // Returns a function that writes the content later, when the loop reaches its case. The
    // content is copied into it because the parameter is gone by then; file is captured by
    // reference and outlives the loop.
    auto text = [&](std::string content) { return [&file, content] { WriteText(file, content); }; };
    // Order matters, since the position decides the name a file is kept under: the first becomes
    // prefs.json.bad, the second prefs.json.bad.1, the sixth prefs.json.bad.5. The last case links
    // to /proc/self/mem, which on Linux opens but fails when read from its start.
    const Case cases[] = {
        {"cut short", text("{\"locale\": \"ja\""), "not a JSON object"},
        {"an array", text("[\"locale\", \"ja\"]"), "not a JSON object"},
        {"empty", text(""), "not a JSON object"},
        {"binary", text("\x89PNG\r\n"), "not a JSON object"},
        {"a directory", [&] { fs::create_directories(file / "inside"); }, "is a directory"},
        {"an I/O error", [&] { fs::create_symlink("/proc/self/mem", file); }, "Input/output error"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The damage has to be in place before the store is constructed, because the constructor
        // reads the file and moves it aside.
        c.make();
        ClearLog();
        KeyValueStore store(file);
        EXPECT_FALSE(store.HasKey("locale"));
        const fs::path kept =
            dir_ / (n == 0 ? std::string("prefs.json.bad") : fmt::format("prefs.json.bad.{}", n));
        ++n;
        EXPECT_EQ(Count(LogLevel::Warning, "cannot be read"), 1);
        EXPECT_EQ(Count(LogLevel::Warning, c.reason), 1);
        // The closing semicolon matters: without it "prefs.json.bad" would also match a message
        // that names "prefs.json.bad.1".
        EXPECT_EQ(Count(LogLevel::Warning, "kept as " + kept.string() + ";"), 1);
        // Looks at the link itself, as exists() on the plain path would follow it to its target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept)));
        store.SetString("locale", "en");
        ASSERT_TRUE(store.Commit());
        EXPECT_EQ(KeyValueStore(file).GetString("locale"), "en");
        // Removes the newly committed file, so that the next case can create its own file,
        // directory or link under that name.
        fs::remove(file);
    }
    // Every damaged file is still there, each under its own name.
    EXPECT_EQ(ReadFileText(dir_ / "prefs.json.bad").value_or("?"), "{\"locale\": \"ja\"");
    EXPECT_EQ(ReadFileText(dir_ / "prefs.json.bad.1").value_or("?"), "[\"locale\", \"ja\"]");
    // The inner directory shows that the whole tree was moved, not replaced by an empty one.
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs.json.bad.4" / "inside"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "prefs.json.bad.5"));
}

TEST_F(KeyValueStoreTest, AFileThatCannotBeKeptIsNotSaidToBeKept) {
    const fs::path file = dir_ / "prefs.json";
    // Every name a copy could take is in use.
    WriteText(dir_ / "prefs.json.bad", "");
    // Together with the plain .bad file this takes 1000 names, up to .bad.999. If the store tried
    // higher numbers, it would find a free one and this test would fail.
    for (int n = 1; n < 1000; ++n) WriteText(dir_ / fmt::format("prefs.json.bad.{}", n), "");
    WriteText(file, "{damaged");
    KeyValueStore store(file);
    EXPECT_FALSE(store.HasKey("locale"));
    EXPECT_EQ(Count(LogLevel::Warning, "it could not be kept"), 1);
    EXPECT_EQ(Count(LogLevel::Warning, "kept as"), 0);
    // The damaged file stays where it was with its content unchanged.
    EXPECT_EQ(ReadFileText(file).value_or("?"), "{damaged");
}

TEST_F(KeyValueStoreTest, ValuesThatAreNotUtf8StillCommit) {
    const fs::path file = dir_ / "prefs.json";
    KeyValueStore store(file);
    // The byte 0xff never occurs in UTF-8. The store replaces it with U+FFFD, whose encoding is
    // the three bytes EF BF BD expected below, and the other entry is written unchanged.
    store.SetString("UserEMail", "me\xff@example.com");
    store.SetString("UserID", "u-1");
    ASSERT_TRUE(store.Commit());
    EXPECT_EQ(Count(LogLevel::Warning, "not UTF-8"), 1);
    KeyValueStore reread(file);
    EXPECT_EQ(reread.GetString("UserEMail"), "me\xEF\xBF\xBD@example.com");
    EXPECT_EQ(reread.GetString("UserID"), "u-1");
}

TEST_F(KeyValueStoreTest, NonStringValuesAreIgnored) {
    const fs::path file = dir_ / "prefs.json";
    WriteText(file, R"({"name": "Mina", "count": 3, "nested": {"a": "b"}})");
    KeyValueStore store(file);
    EXPECT_EQ(store.GetString("name"), "Mina");
    // A number is not turned into the text "3"; the key counts as absent, while the string beside
    // it still loads.
    EXPECT_FALSE(store.HasKey("count"));
    EXPECT_FALSE(store.HasKey("nested"));
}

TEST_F(KeyValueStoreTest, CommitThatCannotWriteReportsFailure) {
    WriteText(dir_ / "blocker", "a file where a directory should be");
    // The parent of this path is a regular file, so the directory cannot be made and the write
    // must fail. The caller learns it from the return value, the log from one error.
    KeyValueStore store(dir_ / "blocker" / "prefs.json");
    store.SetString("k", "v");
    EXPECT_FALSE(store.Commit());
    EXPECT_EQ(Count(LogLevel::Error, "settings store"), 1);
    EXPECT_TRUE(KeyValueStore().Commit());  // no file: nothing to write
}

}  // namespace
