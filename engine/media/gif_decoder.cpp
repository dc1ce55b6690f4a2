/*
 * Loads a whole GIF through giflib, then walks its frames once, gathering delays and the loop
 * count and, on request, painting each frame onto one running canvas. That canvas is never reset
 * between frames, so a frame that covers only part of the picture shows the earlier ones around
 * it.
 */
#include "engine/media/gif_decoder.h"

#include <fmt/format.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace engine {

Result<GifInfo> ReadGif(const std::filesystem::path& file, bool composeFrames) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) return Error{fmt::format("cannot open {}: {}", file.string(), GifErrorString(error))};
    auto close = [](GifFileType* g) {
        int e = 0;
        DGifCloseFile(g, &e);
    };
    // Closes the file on every return path below; the close error is dropped because nothing was
    // written.
    std::unique_ptr<GifFileType, decltype(close)> owner(gif, close);
    // Reads and decompresses all frames into gif->SavedImages, so the loops below do no further
    // file access.
    if (DGifSlurp(gif) != GIF_OK)
        return Error{fmt::format("cannot read {}: {}", file.string(), GifErrorString(gif->Error))};

    GifInfo info;
    info.width = gif->SWidth;
    info.height = gif->SHeight;
    // Checked before the canvas is allocated. The limit is 2^26 pixels: 8192x8192 just passes,
    // 8193x8192 does not.
    if (info.width <= 0 || info.height <= 0 || std::size_t(info.width) * info.height > (std::size_t(1) << 26))
        return Error{fmt::format("{}: a {}x{} canvas is not read", file.string(), info.width, info.height)};
    Image canvas(info.width, info.height, 3);
    // Pixels that no frame paints keep the background colour, provided the global palette contains
    // that index.
    if (const ColorMapObject* global = gif->SColorMap; global && gif->SBackGroundColor < global->ColorCount) {
        const GifColorType c = global->Colors[gif->SBackGroundColor];
        for (std::size_t i = 0; i < canvas.pixels.size(); i += 3) {
            canvas.pixels[i] = c.Red, canvas.pixels[i + 1] = c.Green, canvas.pixels[i + 2] = c.Blue;
        }
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // A frame without a graphics control block ends up with no transparent index and a delay
        // of 0.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        // GIF delays are in hundredths of a second: 4 becomes 0.04.
        info.frameDelays.push_back(float(control.DelayTime) / 100.0f);
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                // giflib keeps the data that follows the application name as a separate block.
                // After the leading 1 comes the count, low byte first: 44, 1 reads as 300, and 0
                // means loop forever.
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                if (data.ByteCount >= 3 && data.Bytes[0] == 1)
                    info.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
            }
        }
        if (!composeFrames) continue;
        // A frame's own palette takes precedence over the global one.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (!map) return Error{fmt::format("{}: frame {} has no colours", file.string(), i)};
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y) {
            const int cy = d.Top + y;
            // A frame rectangle may reach past the canvas; the parts outside are skipped.
            if (cy < 0 || cy >= info.height) continue;
            for (int x = 0; x < d.Width; ++x) {
                const int cx = d.Left + x;
                if (cx < 0 || cx >= info.width) continue;
                const int index = image.RasterBits[std::size_t(y) * d.Width + x];
                // A skipped pixel keeps what the earlier frames left on the canvas.
                if (index == control.TransparentColor || index >= map->ColorCount) continue;
                const GifColorType c = map->Colors[index];
                std::uint8_t* p = canvas.Pixel(cx, cy);
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        }
        // Stores a copy, since the next frame goes on painting the same canvas.
        info.frames.push_back(canvas);
        // Disposal other than "leave in place" is not needed by our files.
    }
    // The loop block may also sit after the screen descriptor, before any frame.
    if (info.loopCount < 0) {
        for (int e = 0; e < gif->ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = gif->ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < gif->ExtensionBlockCount) {
                const ExtensionBlock& data = gif->ExtensionBlocks[e + 1];
                if (data.ByteCount >= 3 && data.Bytes[0] == 1)
                    info.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
            }
        }
    }
    return info;
}

}  // namespace engine
