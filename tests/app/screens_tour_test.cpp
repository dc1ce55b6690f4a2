// The built executable walks every screen (examples/screens_tour.vks) in each
// language; every screenshot it takes must show a drawn screen, not a blank frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/media/png.h"
#include "support/temp_dir.h"

namespace {

// Distinct colours in a coarse sample grid: a blank frame has one or two.
int DistinctColours(const engine::Image& image) {
    std::set<int> colours;
    for (int y = 0; y < image.height; y += 7)
        for (int x = 0; x < image.width; x += 7) {
            const std::uint8_t* p = image.Pixel(x, y);
            colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        }
    return static_cast<int>(colours.size());
}

}  // namespace

TEST(ScreensTour, EveryScreenshotShowsADrawnScreenInEachLanguage) {
    for (const char* language : {"en", "ko", "ja"}) {
        SCOPED_TRACE(language);
        test_support::TempDir temp(std::string("vornika-tour-") + language);
        const std::filesystem::path& dir = temp.path();
        std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"") +
                              VORNIKA_BINARY + "\" --headless --language " + language + " --script \"" +
                              VORNIKA_EXAMPLES_DIR + "/screens_tour.vks\" --data-dir \"" + dir.string() +
                              "\" > \"" + dir.string() + ".log\" 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "see " << dir.string() << ".log";
        int shots = 0;
        for (auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".png") continue;
            ++shots;
            auto image = engine::LoadPngFile(entry.path(), 3);
            ASSERT_TRUE(image) << entry.path();
            EXPECT_EQ(image->width, 540);
            EXPECT_EQ(image->height, 960);
            EXPECT_GT(DistinctColours(*image), 12) << entry.path() << " looks blank";
        }
        EXPECT_GE(shots, 11);
        std::filesystem::remove_all(dir);
        std::filesystem::remove(dir.string() + ".log");
    }
}
