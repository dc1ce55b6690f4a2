// The photo-gallery saver: fresh names that never replace a picture, and a
// clear answer when the folder cannot take files.
#include "engine/platform/gallery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/media/png.h"
#include "engine/platform/desktop_platform.h"
#include "engine/platform/file_util.h"
#include "support/temp_dir.h"

namespace {

// Pictures are stored as plain text bytes wherever only names, modes or errors matter, since
// storing does not look inside them; one test encodes a real image and decodes it again. Each test
// points a gallery at a folder under its own temporary directory, stores into an album below it,
// and checks both the returned path and the file found there. The last test covers how the desktop
// platform finds the user's pictures folder from a configuration text.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(GalleryTest, PicturesTakenInTheSameSecondAllSurvive) {
    test_support::TempDir dir;
    engine::Gallery gallery(dir.path());
    // A fixed moment makes the generated name repeat, which forces the collision this test needs.
    const std::time_t moment = 1'800'000'000;
    const std::string name = engine::Gallery::MakeNewPictureFileName(moment);
    EXPECT_EQ(name, engine::Gallery::MakeNewPictureFileName(moment));
    EXPECT_TRUE(name.starts_with("Vornika_"));
    EXPECT_NE(engine::Gallery::MakeNewGifFileName(moment), name);

    std::vector<std::filesystem::path> stored;
    for (std::string_view content : {"first", "second", "third"}) {
        auto path = gallery.StoreBytes(Bytes(content), "Vornika", name, ".png");
        ASSERT_TRUE(path) << path.error();
        stored.push_back(path.value());
    }
    // The first picture keeps the bare name and the numbering starts at _2, so there is no _1.
    EXPECT_EQ(stored[0].filename(), name + ".png");
    EXPECT_EQ(stored[1].filename(), name + "_2.png");
    EXPECT_EQ(stored[2].filename(), name + "_3.png");
    // Each file holds what was stored under it; nothing else is left in the album.
    EXPECT_EQ(engine::ReadFileText(stored[0]).value(), "first");
    EXPECT_EQ(engine::ReadFileText(stored[2]).value(), "third");
    // Comparing whole vectors checks the order as well as the paths: the album lists them as they
    // were stored.
    EXPECT_EQ(gallery.AlbumFiles("Vornika"), stored);
    // Counts every entry in the folder, so a leftover temporary file would make it four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "Vornika"), {}), 3);
}

TEST(GalleryTest, StoresPngAndCopiesMedia) {
    test_support::TempDir dir;
    engine::Gallery gallery(dir / "Pictures");
    engine::Image image(3, 2, 3);
    // A single value set in the far corner of a 3 by 2 image, in the middle channel, helps to show
    // rows, columns or channels mixed up on the way through the file.
    image.Pixel(2, 1)[1] = 200;
    auto png = gallery.SaveImageToGallery(image, "Vornika", "shot", engine::GalleryFormat::Png, 90);
    ASSERT_TRUE(png) << png.error();
    auto decoded = engine::LoadPngFile(png.value(), 3);
    ASSERT_TRUE(decoded);
    // PNG is lossless, so the pixels must match exactly and no tolerance is needed.
    EXPECT_EQ(decoded->pixels, image.pixels);

    const auto source = dir.Create("cache") / "clip.gif";
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the copy starts.
    std::ofstream(source) << "GIF89a...";
    auto copy = gallery.CopyMediaToGallery(source, "Vornika", "clip", ".gif", true);
    ASSERT_TRUE(copy) << copy.error();
    // Neither the gallery folder nor the album existed under Pictures; the first file in it takes
    // its name without a number.
    EXPECT_EQ(copy.value(), dir / "Pictures" / "Vornika" / "clip.gif");
    EXPECT_EQ(engine::ReadFileText(copy.value()).value(), "GIF89a...");
    EXPECT_TRUE(std::filesystem::exists(source));  // a copy, the cache file stays
}

TEST(GalleryTest, PngsAndGifsGetThePictureModeLessTheUmask) {
    test_support::TempDir dir;
    engine::Gallery gallery(dir.path());
    // With 0644 as the picture mode, mask 022 removes nothing and gives 0644, while 077 gives
    // 0600. Only the second shows that the mask is honoured.
    for (mode_t mask : {mode_t(022), mode_t(077)}) {
        const mode_t previous = ::umask(mask);
        for (std::string_view extension : {".png", ".gif"}) {
            auto stored = gallery.StoreBytes(Bytes("picture"), "Vornika", "shot", extension);
            ASSERT_TRUE(stored) << stored.error();
            struct stat info {};
            // The returned path is used because the second round stores the same names again and
            // must not replace the first files.
            ASSERT_EQ(::stat(stored.value().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, engine::kPictureMode & ~mask) << extension << " umask " << mask;
        }
        ::umask(previous);
    }
    // The loop compares against the constant itself and would accept a changed value, so the
    // number is pinned here.
    EXPECT_EQ(engine::kPictureMode, 0644u);
}

TEST(GalleryTest, UnwritableFolderIsAnErrorNamingIt) {
    test_support::TempDir dir;
    // A file where the gallery folder should be: no folder can be made there,
    // whoever runs the test.
    dir.Create();
    std::ofstream(dir / "Pictures") << "not a folder";
    engine::Gallery gallery(dir / "Pictures");
    auto stored = gallery.StoreBytes(Bytes("x"), "Vornika", "shot", ".png");
    ASSERT_FALSE(stored);
    EXPECT_NE(stored.error().find("Pictures"), std::string::npos) << stored.error();
    // Bad names are refused, not turned into paths elsewhere.
    engine::Gallery ok(dir / "Good");
    // Taken literally, this album would land beside the Good folder, which is the place the last
    // check looks at.
    EXPECT_FALSE(ok.StoreBytes(Bytes("x"), "../outside", "shot", ".png"));
    // The file name is held to the same rule as the album: it may not climb out of its folder.
    EXPECT_FALSE(ok.StoreBytes(Bytes("x"), "Vornika", "../shot", ".png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "outside"));
}

}  // namespace

namespace {

TEST(GalleryTest, PicturesFolderFromXdgUserDirs) {
    test_support::TempDir dir;
    // The plain stream writes below do not create folders, so the directory must exist first.
    dir.Create();
    // This path is only put in place of $HOME in the text and need not exist on the machine.
    const std::filesystem::path home = "/home/ana";
    struct Case {
        const char* text;
        const char* expected;
    };
    // The first text shows that comments and other keys are passed over; the second, that an
    // absolute path is taken without the home folder and that an escaped quote does not end the
    // value.
    const Case cases[] = {
        {"# written by "
         "xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/ana/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/photos/my \\\"best\\\"\"\n", "/srv/photos/my \"best\""},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},     // disabled
        {"XDG_PICTURES_DIR=relative/path\n", ""},  // not quoted
        {"XDG_PICTURES_DIR=\"$HOMEX/p\"\n", ""},   // not $HOME
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
    };
    for (const Case& c : cases) {
        // Opening the file again empties it, so each case is parsed alone and nothing carries over
        // from the one before.
        std::ofstream(dir / "user-dirs.dirs") << c.text;
        EXPECT_EQ(engine::DesktopPlatform::PicturesDirFromUserDirs(dir / "user-dirs.dirs", home),
                  std::filesystem::path(c.expected))
            << c.text;
    }
    // No configuration file gives an empty path rather than an error.
    EXPECT_EQ(engine::DesktopPlatform::PicturesDirFromUserDirs(dir / "missing", home),
              std::filesystem::path());
}

}  // namespace
