// The file helpers: whole-file reads that answer an error for anything but a
// readable regular file, atomic writes, the clean-up of interrupted writes,
// readying the data directory and keeping damaged files aside.
#include "engine/platform/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
using test_support::LogCapture;
using test_support::TempDir;

// Every test here builds a small tree under a temporary directory of its own, calls one helper on
// it, then reads the tree back to see what changed on disk. Setting up goes through plain stream
// writes rather than the atomic writer, so a fault in that writer cannot spoil the starting state.
// Checks look at the returned error text as well as the sorted directory listing, where a leftover
// temporary file would appear as an extra name. The fixture creates the directory before the test
// body runs and captures log lines for the tests that count them.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Goes through the tested reader with its default limit. A failed read turns into a marker text,
// so a comparison fails with a readable message instead of touching a missing value.
std::string ReadText(const fs::path& file) {
    return ReadFileText(file).value_or("(unreadable)");
}

// Directory iteration has no defined order, so the names are sorted to allow comparison with a
// fixed list. Subdirectories are listed but not entered.
std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two hours back is what these tests rely on as old enough to count as stale. The call follows
// symbolic links, so on a link it would age the target.
void MakeOld(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
}

class FileUtil : public ::testing::Test {
protected:
    void SetUp() override { dir_.Create(); }
    TempDir dir_;
    LogCapture log_;
};

TEST_F(FileUtil, ReadsAnswerAnErrorForWhatIsNotAReadableFile) {
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no writer: a blocking read would hang
    WriteText(dir_ / "long", std::string(100, 'a'));
    fs::create_symlink("/proc/self/mem", dir_ / "io-error");  // a regular file whose read fails (EIO)
    // The link is followed to a path that does not exist, so the expected reason is the same as
    // for a plainly missing file.
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    struct Case {
        fs::path file;
        const char* says;
    };
    const Case cases[] = {
        {dir_ / "missing", "No such file or directory"},  {dir_ / "folder", "is a directory, not a file"},
        {dir_ / "fifo", "is not a regular file"},         {"/dev/zero", "is not a regular file"},
        {dir_ / "long", "is longer than 10 bytes"},       {dir_ / "io-error", "Input/output error"},
        {dir_ / "dangling", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        // The limit of 10 matters only to the 100-byte file; the other cases must fail for their
        // own reasons, whatever the limit.
        auto text = ReadFileText(c.file, 10);
        ASSERT_FALSE(text);
        // The message must carry the path as the caller gave it, so for a link this is the link's
        // name and not its target.
        EXPECT_NE(text.error().find(c.file.string()), std::string::npos) << text.error();
        EXPECT_NE(text.error().find(c.says), std::string::npos) << text.error();
        EXPECT_FALSE(ReadFileBytes(c.file, 10));
    }
    // The counterpart to the failures: an ordinary file comes back unchanged, here read with the
    // default limit.
    WriteText(dir_ / "short", "0123456789");
    EXPECT_EQ(ReadText(dir_ / "short"), "0123456789");
}

TEST_F(FileUtil, FailedWritesNameTheirRealReasonAndLeaveNoTemporaryFile) {
    WriteText(dir_ / "blocker", "a file where a directory should be");
    fs::create_directories(dir_ / "taken" / "inside");  // a directory that is not empty
    struct Case {
        fs::path file;
        const char* says;
    };
    // The two cases fail at different steps: the first before anything can be written, because its
    // parent is a regular file, the second at the final replacement, because a directory holds the
    // name.
    const Case cases[] = {
        {dir_ / "blocker" / "data.bin", "cannot create directory"},
        {dir_ / "taken", "cannot replace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        auto status = WriteFileAtomic(c.file, "text");
        ASSERT_FALSE(status);
        EXPECT_NE(status.error().find(c.says), std::string::npos) << status.error();
        // Not the clean-up's success ("Success") but why the step failed.
        EXPECT_EQ(status.error().find("Success"), std::string::npos) << status.error();
    }
    EXPECT_NE(WriteFileAtomic(dir_ / "taken", "text").error().find("Is a directory"), std::string::npos);
    // Exactly the two entries made above remain, so the failed replacement left no partial file
    // beside its destination.
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"blocker", "taken"}));

    // The parent folder does not exist yet, so this write has to create it; the next one replaces
    // an existing file.
    ASSERT_TRUE(WriteFileAtomic(dir_ / "new" / "file.txt", "first"));
    ASSERT_TRUE(WriteFileAtomic(dir_ / "new" / "file.txt", "second"));
    EXPECT_EQ(ReadText(dir_ / "new" / "file.txt"), "second");
    EXPECT_EQ(Names(dir_ / "new"), std::vector<std::string>{"file.txt"});
}

TEST_F(FileUtil, OnlyStaleTemporaryFilesOfOurNamingAreRemoved) {
    // The pattern is a file name, then .tmp, then exactly eight lower-case hex digits.
    const std::vector<std::string> removed = {"SaveData.dat.tmp0123abcd", "prefs.json.tmpffffffff"};
    const std::vector<std::string> kept = {
        "SaveData.dat",           // not a temporary file
        "notes.tmp",              // someone else's naming
        "file.tmp0123ABCD",       // upper-case digits are not ours
        "file.tmp0123abc",        // seven digits
        "file.tmp0123abcde",      // nine digits
        "file.tmp0123abcz",       // not hex
        ".tmp0123abcd",           // no file name before the mark
        "SaveData.dat.bad",       // a kept copy
        "fresh.dat.tmp01234567",  // young: a write may be in flight
        "folder.tmp01234567",     // a directory
        "link.tmp01234567",       // a link, even to an old file
    };
    for (const auto& name : removed) WriteText(dir_ / name, "partial");
    for (const auto& name : kept) {
        if (name == "folder.tmp01234567") {
            fs::create_directory(dir_ / name);
        } else if (name == "link.tmp01234567") {
            // SaveData.dat comes first in the list, so the link's target already exists at this
            // point.
            fs::create_symlink(dir_ / "SaveData.dat", dir_ / name);
        } else {
            WriteText(dir_ / name, "keep");
        }
    }
    // Ageing comes after all the writing, since a later write would make a file young again.
    for (const auto& name : removed) MakeOld(dir_ / name);
    // Everything but the young file is aged, so the others survive because of their name or kind
    // and not their age. The link is skipped because ageing it would only reach its target.
    for (const auto& name : kept)
        if (name != "fresh.dat.tmp01234567" && name != "link.tmp01234567") MakeOld(dir_ / name);

    EXPECT_EQ(RemoveStaleTemporaryFiles(dir_), 2);
    auto expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir_), expected);
    // One information line is logged for each file removed, hence two.
    EXPECT_EQ(log_.CountContaining(LogLevel::Info, "left by an interrupted write"), 2);
    // A directory that does not exist counts as nothing to remove, not as a failure.
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir_ / "missing"), 0);
}

TEST_F(FileUtil, DataDirectoryIsCreatedCheckedAndClearedOfInterruptedWrites) {
    // Neither parent exists, so the whole chain of folders has to be created.
    const auto data = dir_ / "a" / "b" / "data";
    ASSERT_TRUE(PrepareDataDirectory(data));
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(Names(data).empty()) << "the write probe is removed";

    WriteText(data / "vornika.acc.tmp89abcdef", "partial");
    MakeOld(data / "vornika.acc.tmp89abcdef");
    // Preparing a directory that already exists succeeds too, and this time sweeps out the aged
    // partial file.
    ASSERT_TRUE(PrepareDataDirectory(data));
    EXPECT_TRUE(Names(data).empty());

    WriteText(dir_ / "file", "not a directory");
    struct Case {
        fs::path directory;
        const char* says;
    };
    const Case cases[] = {
        {dir_ / "file", "Not a directory"},
        {dir_ / "file" / "data", "cannot create directory"},
        {"/proc", "cannot write in /proc"},  // exists, but takes no files even for root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory.string());
        auto status = PrepareDataDirectory(c.directory);
        ASSERT_FALSE(status);
        EXPECT_NE(status.error().find(c.says), std::string::npos) << status.error();
    }
}

TEST_F(FileUtil, KeptCopiesNeverReplaceEarlierOnes) {
    const auto file = dir_ / "vornika.acc";
    // Each round writes the same name again, and the copies take .bad, .bad.1 and .bad.2 in turn.
    for (const char* damaged : {"first", "second", "third"}) {
        WriteText(file, damaged);
        ASSERT_TRUE(KeepAside(file));
    }
    // This works only because the third file was moved away, not copied: creating a directory over
    // a regular file would fail.
    fs::create_directory(file);  // whatever stands there is moved, a directory too
    auto kept = KeepAside(file);
    ASSERT_TRUE(kept) << kept.error();
    // The returned path is the copy's new place; the suffixes 1 and 2 are taken, so the next free
    // one is 3.
    EXPECT_EQ(*kept, dir_ / "vornika.acc.bad.3");
    EXPECT_TRUE(fs::is_directory(*kept));
    EXPECT_EQ(ReadText(dir_ / "vornika.acc.bad"), "first");
    EXPECT_EQ(ReadText(dir_ / "vornika.acc.bad.1"), "second");
    EXPECT_EQ(ReadText(dir_ / "vornika.acc.bad.2"), "third");

    auto missing = KeepAside(dir_ / "missing");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();
}

}  // namespace

TEST_F(FileUtil, OwnerOnlyFilesAndRestrictingOnesFoundWider) {
    // Fixes the process-wide mask so the expected mode of a plain file does not depend on who runs
    // the test: 0666 less 022 is 0644.
    const mode_t before = ::umask(022);
    // Uses lstat so a link is not followed. The failure value 0xFFFF lies outside the 0777 range,
    // so a missing file cannot match an expected mode.
    auto mode = [](const fs::path& file) {
        struct stat info {};
        return ::lstat(file.c_str(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0xFFFFu;
    };
    const fs::path secret = dir_ / "secret";
    ASSERT_TRUE(WriteFileAtomic(secret, "k", FileAccess::OwnerOnly));
    EXPECT_EQ(mode(secret), 0600u);
    ::chmod(secret.c_str(), 0664);
    ASSERT_TRUE(WriteFileAtomic(secret, "k2", FileAccess::OwnerOnly));
    EXPECT_EQ(mode(secret), 0600u) << "a replacement does not take the old file's mode";
    ASSERT_TRUE(WriteFileAtomic(dir_ / "plain", "p"));
    EXPECT_EQ(mode(dir_ / "plain"), 0644u);

    ::chmod(secret.c_str(), 0644);
    // The result tells whether the mode was changed. Each fallback is the opposite of the expected
    // answer, so an error fails the check instead of passing as a plain yes or no.
    EXPECT_EQ(RestrictToOwner(secret).value_or(false), true);
    EXPECT_EQ(mode(secret), 0600u);
    EXPECT_EQ(RestrictToOwner(secret).value_or(true), false) << "already the owner's alone";
    // A missing file is no error: there was simply nothing to change.
    EXPECT_EQ(RestrictToOwner(dir_ / "missing").value_or(true), false);
    // A link in the file's place is left alone, and so is what it points at.
    const fs::path target = dir_ / "plain";
    fs::create_symlink(target, dir_ / "link");
    EXPECT_EQ(RestrictToOwner(dir_ / "link").value_or(true), false);
    EXPECT_EQ(mode(target), 0644u);
    ::umask(before);
}
