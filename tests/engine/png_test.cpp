/*
 * Checks the PNG encoder and decoder against each other: a picture built in memory is encoded,
 * decoded again and compared byte by byte, so no reference files are needed. Gradient supplies
 * small pictures whose content depends on position, while the strip test fills a large one with a
 * repeatable mix of smooth and noisy bytes. Failures are checked through the result object, which
 * tests false and carries a message. The file helpers get the same round trip through a temporary
 * directory.
 */
#include "engine/media/png.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

using engine::Image;

// Width and height must both be at least 2, because the ramps divide by w - 1 and h - 1. Red runs
// from 0 to 255 across and green from 0 to 255 down; for w = 17, x = 1 gives 255 / 16 = 15. Blue
// weighs x and y differently, so (1,0) gives 7 and (0,1) gives 13 and a transposed picture
// differs.
Image Gradient(int w, int h, int channels) {
    Image image(w, h, channels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            p[0] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            p[2] = std::uint8_t((x * 7 + y * 13) & 0xff);
            if (channels == 4) p[3] = std::uint8_t((x + y) * 255 / (w + h - 2));
        }
    }
    return image;
}

TEST(Png, RoundTripKeepsEveryPixelAndTheRowOrder) {
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        // Not square, so a swapped width/height or flipped rows would show.
        const Image source = Gradient(17, 5, channels);
        auto bytes = engine::EncodePng(source);
        ASSERT_TRUE(bytes) << bytes.error();
        auto decoded = engine::DecodePng(*bytes, channels);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width, 17);
        EXPECT_EQ(decoded->height, 5);
        EXPECT_EQ(decoded->channels, channels);
        EXPECT_EQ(decoded->pixels, source.pixels);
    }
}

TEST(Png, DecodeConvertsBetweenRgbAndRgba) {
    const Image rgb = Gradient(4, 3, 3);
    auto asRgba = engine::DecodePng(*engine::EncodePng(rgb), 4);
    ASSERT_TRUE(asRgba);
    EXPECT_EQ(asRgba->channels, 4);
    // (3, 2) is the last pixel of a 4 by 3 picture, so a wrong stride after adding the alpha byte
    // would show here.
    EXPECT_EQ(asRgba->Pixel(3, 2)[0], rgb.Pixel(3, 2)[0]);
    EXPECT_EQ(asRgba->Pixel(3, 2)[3], 255);  // opaque source, opaque alpha

    const Image rgba = Gradient(4, 3, 4);
    auto asRgb = engine::DecodePng(*engine::EncodePng(rgba), 3);
    ASSERT_TRUE(asRgb);
    EXPECT_EQ(asRgb->pixels.size(), 4u * 3u * 3u);
}

TEST(Png, CorruptOrUnsupportedInputAnswersAnError) {
    auto good = engine::EncodePng(Gradient(8, 8, 4));
    ASSERT_TRUE(good);

    // Half the bytes keep a valid start, so the decoder has to notice the missing rest.
    std::vector<std::uint8_t> truncated(good->begin(), good->begin() + good->size() / 2);
    std::vector<std::uint8_t> badSignature = *good;
    badSignature[1] ^= 0xff;
    std::vector<std::uint8_t> badPixelData = *good;
    // When IEND directly follows the last IDAT, the final 12 bytes are IEND and the 4 before them
    // the IDAT checksum. An offset of 20 from the end then lands in the chunk's data.
    badPixelData[badPixelData.size() - 20] ^= 0x5a;  // inside IDAT: the CRC no longer matches
    std::vector<std::uint8_t> garbage(100, 0x42);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {{"empty", {}},
                          {"truncated", truncated},
                          {"bad signature", badSignature},
                          {"bad pixel data", badPixelData},
                          {"garbage", garbage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = engine::DecodePng(c.bytes);
        ASSERT_FALSE(decoded);
        // The message has to name the format, so that a caller who only logs it still says what
        // failed.
        EXPECT_NE(decoded.error().find("PNG"), std::string::npos) << decoded.error();
    }

    // The bytes are valid here; the requested channel count alone causes the refusal.
    EXPECT_FALSE(engine::DecodePng(*good, 2));
    Image twoChannel(4, 4, 2);
    EXPECT_FALSE(engine::EncodePng(twoChannel));
    Image shortBuffer(4, 4, 4);
    // A 4 by 4 picture with 4 channels needs 64 bytes, so the encoder must compare the buffer with
    // the dimensions before it reads rows.
    shortBuffer.pixels.resize(10);
    EXPECT_FALSE(engine::EncodePng(shortBuffer));
    EXPECT_FALSE(engine::EncodePng(Image{}));
}

TEST(Png, FileHelpersWriteAndReadBack) {
    test_support::TempDir temp;
    const auto& dir = temp.path();
    // Nothing here creates "sub", so saving has to make the parent directory itself.
    const auto file = dir / "sub" / "picture.png";
    const Image source = Gradient(6, 9, 4);
    auto saved = engine::SavePngFile(file, source);
    ASSERT_TRUE(saved) << saved.error();
    auto loaded = engine::LoadPngFile(file);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->pixels, source.pixels);

    auto missing = engine::LoadPngFile(dir / "missing.png");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("missing.png"), std::string::npos);
}

}  // namespace

namespace {

// Large pictures are deflated in strips on threads and joined into one
// stream: every filter and channel count must decode to the same pixels.
TEST(PngStrips, StripsJoinIntoOneValidStream) {
    using Filter = engine::PngEncodeOptions::Filter;
    for (int channels : {3, 4}) {
        engine::Image image(301, 700, channels);
        std::uint32_t noise = 7;
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            // Unsigned arithmetic wraps, and the fixed start value gives the same bytes on each
            // run. The fill below uses the top 8 bits, as the low bits of such a generator repeat
            // quickly. Noise covers bytes 0 to 4999, then 10000 smooth bytes follow, and so on.
            noise = noise * 1664525u + 1013904223u;
            // Smooth areas and noisy ones, so the filters have work to do.
            image.pixels[i] = std::uint8_t((i / 97) % 256 ^ ((i / 5000) % 3 == 0 ? noise >> 24 : 0));
        }
        for (Filter filter : {Filter::Paeth, Filter::Up, Filter::Fast}) {
            // 700 rows divide evenly by neither 3 nor 8, so an equal share per thread leaves rows
            // over.
            for (int threads : {1, 3, 8}) {
                engine::PngEncodeOptions options;
                options.filter = filter;
                options.threads = threads;
                auto bytes = engine::EncodePng(image, options);
                ASSERT_TRUE(bytes) << bytes.error();
                auto back = engine::DecodePng(*bytes, channels);
                ASSERT_TRUE(back) << back.error() << " threads " << threads;
                EXPECT_EQ(back->pixels, image.pixels) << "channels " << channels << " threads " << threads;
            }
        }
    }
}

}  // namespace
