/*
 * Encodes a clip as a GIF with one shared palette, storing for each later frame only the rectangle
 * that changed. EncodeGifFile checks and fits the frames first, because palette sampling and frame
 * comparison read all of them at the same positions. MakePalette then picks the colours, worker
 * threads turn frames into palette indices through one shared Remapper, and the calling thread
 * writes the results in order to a temporary file that is renamed at the end. GifEncoder::Encode
 * runs that on a thread of its own per job and posts progress and the outcome to the main thread.
 */
#include "engine/media/gif_encoder.h"

#include <fmt/format.h>
#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "engine/core/main_thread.h"

namespace engine {
namespace {

constexpr int kTransparent = 255;  // palette index of "as in the previous frame"
// Colours take indices 0 to 254 at most, so none can collide with kTransparent.
constexpr int kMaxColors = 255;
// Every kSampleStep-th pixel of every kSampleStep-th row feeds the palette,
// weighted by how many frames show its colour.
constexpr int kSampleStep = 2;

// The remap table: 7 bits per channel, 0 = not looked up yet, else index + 1.
constexpr int kLutBits = 7;

struct Rgb {
    std::uint8_t r, g, b;
};

// The index counts pixels, not bytes; a fourth channel is ignored.
Rgb PixelRgb(const Image& image, std::size_t index) {
    const std::uint8_t* p = image.pixels.data() + index * image.channels;
    return {p[0], p[1], p[2]};
}

// Finds the nearest palette entry for a colour and remembers it in a table of 2^21 one-byte
// entries. The worker threads share one instance without a lock; the palette must not be empty and
// must not change after construction.
class Remapper {
public:
    explicit Remapper(std::vector<Rgb> palette)
        : palette_(std::move(palette)), lut_(std::size_t(1) << (3 * kLutBits)) {}

    std::uint8_t Index(Rgb c) {
        constexpr int shift = 8 - kLutBits;
        // Packs the top 7 bits of each channel: (255, 0, 3) gives 127 << 14 | 0 << 7 | 1 =
        // 2080769.
        const std::size_t key = (std::size_t(c.r >> shift) << (2 * kLutBits)) |
                                (std::size_t(c.g >> shift) << kLutBits) | std::size_t(c.b >> shift);
        // Relaxed order is enough: the byte publishes no other data, and two threads that both
        // miss compute and store the same value.
        std::uint8_t known = lut_[key].load(std::memory_order_relaxed);
        if (known) return std::uint8_t(known - 1);
        // The bucket's centre decides, so every thread answers the same.
        constexpr int half = (1 << shift) / 2;
        // With a shift of 1, red 200 and 201 share a bucket and are both looked up as 201.
        const int r = ((c.r >> shift) << shift) + half, g = ((c.g >> shift) << shift) + half,
                  b = ((c.b >> shift) << shift) + half;
        int best = 0, bestDistance = 1 << 30;
        for (int i = 0; i < int(palette_.size()); ++i) {
            const int dr = r - palette_[i].r, dg = g - palette_[i].g, db = b - palette_[i].b;
            const int d = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index when two entries are equally near.
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        // An index is at most 254, so index + 1 fits in the byte and never reads as "not looked up
        // yet".
        lut_[key].store(std::uint8_t(best + 1), std::memory_order_relaxed);
        return std::uint8_t(best);
    }

    const std::vector<Rgb>& palette() const { return palette_; }

private:
    std::vector<Rgb> palette_;
    std::vector<std::atomic<std::uint8_t>> lut_;
};

// One frame remapped: the rectangle that changed and its indices.
struct IndexedFrame {
    int left = 0, top = 0, width = 0, height = 0;
    // Row by row, width bytes each, without padding.
    std::vector<std::uint8_t> indices;
};

// The frame's palette indices; a pixel whose index is the one already shown
// (the previous frame's, as every pixel shows the latest frame's index) is
// written transparent, and only the rectangle around the rest is kept.
IndexedFrame RemapFrame(const Image& frame, const Image* previous, Remapper& remapper) {
    IndexedFrame out;
    const int w = frame.width, h = frame.height, channels = frame.channels;
    std::vector<std::uint8_t> full(std::size_t(w) * h);
    // Starts as an empty rectangle with inclusive bounds; x1 still at -1 after the loop means that
    // no pixel changed.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = frame.Pixel(0, y);
        std::uint8_t* dst = full.data() + std::size_t(y) * w;
        // The first frame has nothing beneath it, so every pixel gets a real index.
        if (!previous) {
            for (int x = 0; x < w; ++x, a += channels) dst[x] = remapper.Index({a[0], a[1], a[2]});
            continue;
        }
        const std::uint8_t* b = previous->Pixel(0, y);
        // An identical row costs one comparison and does not grow the rectangle.
        if (std::memcmp(a, b, std::size_t(w) * channels) == 0) {
            std::memset(dst, kTransparent, std::size_t(w));
            continue;
        }
        int first = w, last = -1;
        for (int x = 0; x < w; ++x, a += channels, b += channels) {
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
                dst[x] = kTransparent;
                continue;
            }
            const std::uint8_t index = remapper.Index({a[0], a[1], a[2]});
            // Two different colours can share a palette entry, such as reds 200 and 201 with equal
            // green and blue. Nothing visible would change, so the pixel stays out of the
            // rectangle. This depends on Index giving the same answer for the same colour each
            // time.
            if (index == remapper.Index({b[0], b[1], b[2]})) {
                dst[x] = kTransparent;
                continue;
            }
            dst[x] = index;
            if (first == w) first = x;
            last = x;
        }
        if (last < 0) continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        // Rows are visited downward, so the latest changed row is the lowest one.
        y1 = y;
    }
    if (!previous) x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
    if (x1 < 0) {  // nothing changed: one transparent pixel carries the delay
        out.width = out.height = 1;
        out.indices.assign(1, kTransparent);
        return out;
    }
    out.left = x0;
    out.top = y0;
    // Both bounds are inclusive: x0 = 3 and x1 = 5 give a width of 3.
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    // When the whole frame changed, the buffer is handed over instead of copied.
    if (out.width == w && out.height == h) {
        out.indices = std::move(full);
        return out;
    }
    // Packs the rows of the rectangle together, dropping the unchanged columns on either side.
    out.indices.resize(std::size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.indices.data() + std::size_t(y) * out.width,
                    full.data() + std::size_t(y0 + y) * w + x0, std::size_t(out.width));
    return out;
}

Image Fit(const Image& source, int width, int height, GifResizeMode mode) {
    // Nearest-neighbour into the clip's box; keep-aspect centres the picture
    // on the first pixel's colour.
    Image out(width, height, 3);
    // Source pixels per output pixel, so values above 1 shrink the picture.
    double sx = double(source.width) / width, sy = double(source.height) / height;
    int ox = 0, oy = 0, w = width, h = height;
    if (mode == GifResizeMode::KeepAspectRatio) {
        // The larger ratio makes both sides fit. A 400x200 source in a 100x100 box has ratios 4
        // and 2; scale 4 gives a 100x50 picture with oy = 25.
        const double scale = std::max(sx, sy);
        sx = sy = scale;
        w = std::max(1, int(source.width / scale));
        // A very flat source would round down to no rows: 1000x1 into 100x100 gives 0.1, raised to
        // 1.
        h = std::max(1, int(source.height / scale));
        ox = (width - w) / 2;
        oy = (height - h) / 2;
        const Rgb fill = PixelRgb(source, 0);
        for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
            out.pixels[i * 3] = fill.r;
            out.pixels[i * 3 + 1] = fill.g;
            out.pixels[i * 3 + 2] = fill.b;
        }
    }
    for (int y = 0; y < h; ++y) {
        // Keeps a coordinate rounded up at the far edge inside the source.
        const int syi = std::min(source.height - 1, int(y * sy));
        for (int x = 0; x < w; ++x) {
            const int sxi = std::min(source.width - 1, int(x * sx));
            const std::uint8_t* s = source.Pixel(sxi, syi);
            std::uint8_t* d = out.Pixel(ox + x, oy + y);
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
    }
    return out;
}

// Red ends up in the highest of the three bytes. The result stays below 2^24, so it can never
// equal ColorCounts' empty mark.
std::uint32_t Key(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

// Counts by 24-bit colour: open addressing, grown at half full.
class ColorCounts {
public:
    // Table sizes must be powers of two, because Find wraps with a mask; doubling keeps them so.
    ColorCounts() { Resize(1 << 16); }
    void Add(std::uint32_t key, std::int64_t amount) {
        // Growing comes before Find because Resize replaces the slots and would leave the
        // reference dangling. Staying at most half full also guarantees an empty slot that ends
        // every probe.
        if (2 * (used_ + 1) > slots_.size()) Resize(slots_.size() * 2);
        Slot& slot = Find(key);
        if (slot.key == kEmpty) {
            slot.key = key;
            ++used_;
        }
        // The amount may be negative. A slot is not given back even if its count reaches 0, since
        // emptying it would cut the probe chain of later keys.
        slot.count += amount;
    }
    // Visits keys in table order, which is unrelated to the order of insertion.
    template <typename F>
    void ForEach(F&& f) const {
        for (const Slot& slot : slots_)
            if (slot.key != kEmpty) f(slot.key, slot.count);
    }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffff;
    struct Slot {
        std::uint32_t key = kEmpty;
        std::int64_t count = 0;
    };
    // Returns the slot that holds the key, or the empty slot where it belongs; the caller fills
    // that one in.
    Slot& Find(std::uint32_t key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = (key * 2654435761u) & mask;
        while (slots_[i].key != kEmpty && slots_[i].key != key) i = (i + 1) & mask;
        return slots_[i];
    }
    // Each key is placed anew, because its position depends on the table size. The number of used
    // slots stays the same.
    void Resize(std::size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot{});
        for (const Slot& slot : old)
            if (slot.key != kEmpty) Find(slot.key) = slot;
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

struct LiqAttrFree {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct LiqHistogramFree {
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
};

// Needs at least one frame, and all frames of the same size: the first one sets the sampling grid
// for the rest. Returns between 1 and kMaxColors colours.
Result<std::vector<Rgb>> MakePalette(const std::vector<Image>& frames, int quality, int threads) {
    std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
    if (!attr) return Error{"GIF palette: out of memory"};
    liq_set_max_colors(attr.get(), kMaxColors);
    // The minimum of 0 keeps libimagequant from refusing a clip whose colours it cannot match
    // well.
    liq_set_quality(attr.get(), 0, std::clamp(quality, 1, 100));
    liq_set_speed(attr.get(), 6);
    std::unique_ptr<liq_histogram, LiqHistogramFree> histogram(liq_histogram_create(attr.get()));
    if (!histogram) return Error{"GIF palette: out of memory"};
    // The colours of a grid of sample pixels, each weighted by the number of
    // frames it is shown: a pixel's colour counts from the frame it appears in
    // to the frame that replaces it, so only changed pixels cost a lookup.
    // Bands of sample rows are counted on threads and merged.
    const int n = int(frames.size());
    const Image& first = frames.front();
    // Rounds up so the last odd row counts: 5 rows with step 2 give the 3 sample rows 0, 2 and 4.
    const int sampleRows = (first.height + kSampleStep - 1) / kSampleStep;
    const int bands = std::clamp(threads, 1, std::max(1, sampleRows));
    std::vector<ColorCounts> bandCounts(static_cast<std::size_t>(bands));
    auto countBand = [&](int band) {
        ColorCounts& counts = bandCounts[std::size_t(band)];
        // The bands meet without gap or overlap: 10 rows in 4 bands split into 0-1, 2-4, 5-6 and
        // 7-9.
        for (int row = band * sampleRows / bands; row < (band + 1) * sampleRows / bands; ++row) {
            const int y = row * kSampleStep;
            for (int x = 0; x < first.width; x += kSampleStep) {
                std::uint32_t shown = Key(first.Pixel(x, y));
                counts.Add(shown, n);
                for (int f = 1; f < n; ++f) {
                    const std::uint32_t now = Key(frames[f].Pixel(x, y));
                    if (now == shown) continue;
                    // The colour shown was credited up to the last frame, so the rest is taken
                    // back. With 10 frames and a change at frame 4, the old colour keeps 10 - 6 =
                    // 4 and the new one gets 6.
                    counts.Add(shown, -(n - f));
                    counts.Add(now, n - f);
                    shown = now;
                }
            }
        }
    };
    {
        std::vector<std::thread> workers;
        // Each band writes only its own ColorCounts, so counting needs no lock. The calling thread
        // takes band 0, and the merge waits until all have been joined.
        for (int band = 1; band < bands; ++band) workers.emplace_back(countBand, band);
        countBand(0);
        for (auto& worker : workers) worker.join();
    }
    ColorCounts& counts = bandCounts[0];
    for (int band = 1; band < bands; ++band)
        bandCounts[std::size_t(band)].ForEach(
            [&](std::uint32_t key, std::int64_t count) { counts.Add(key, count); });
    std::vector<liq_histogram_entry> entries;
    counts.ForEach([&](std::uint32_t key, std::int64_t count) {
        if (count <= 0) return;
        liq_histogram_entry entry{};
        entry.color = {std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key), 255};
        // libimagequant takes an unsigned count, so large sums are capped. A single-colour
        // 1920x1080 clip has 518400 sample points, which over 5000 frames makes 2592000000, above
        // the cap.
        entry.count = unsigned(std::min<std::int64_t>(count, 0x7fffffff));
        entries.push_back(entry);
    });
    if (liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(), int(entries.size()), 0) !=
        LIQ_OK)
        return Error{"GIF palette: the colours cannot be counted"};
    liq_result* result = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &result) != LIQ_OK || !result)
        return Error{"GIF palette: the colours cannot be quantised"};
    // The palette belongs to the result, so its colours are copied out before the result is
    // destroyed.
    const liq_palette* palette = liq_get_palette(result);
    std::vector<Rgb> colors;
    for (unsigned i = 0; i < palette->count && colors.size() < kMaxColors; ++i)
        colors.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    liq_result_destroy(result);
    // Gives Remapper an entry to choose, as it returns index 0 even when it has compared nothing.
    if (colors.empty()) colors.push_back({0, 0, 0});
    return colors;
}

// giflib returns null for a code it does not know, hence the numeric fallback.
std::string GifErrorText(int code) {
    const char* text = GifErrorString(code);
    return text ? text : fmt::format("giflib error {}", code);
}

// Owns the giflib write handle from a successful Open until Close. Close may be called again at no
// cost, so the failure path and the destructor need not know whether it already ran.
class GifFile {
public:
    // A file not closed by its owner is being abandoned: its error is moot.
    ~GifFile() { (void)Close(); }
    Status Open(const std::filesystem::path& path) {
        int error = 0;
        // The false argument lets giflib overwrite an existing file, such as a partial one left by
        // an interrupted run.
        gif_ = EGifOpenFileName(path.c_str(), false, &error);
        if (!gif_) return Error{fmt::format("cannot create {}: {}", path.string(), GifErrorText(error))};
        return Ok{};
    }
    GifFileType* get() const { return gif_; }
    Status Check(int rc, std::string_view what) const {
        if (rc == GIF_OK) return Ok{};
        return Error{fmt::format("GIF {}: {}", what, GifErrorText(gif_ ? gif_->Error : 0))};
    }
    Status Close() {
        if (!gif_) return Ok{};
        int error = 0;
        // Closing still writes the GIF's end marker and flushes the file, so on success its result
        // matters as much as that of any other write.
        const int rc = EGifCloseFile(gif_, &error);
        gif_ = nullptr;
        if (rc != GIF_OK) return Error{fmt::format("GIF close: {}", GifErrorText(error))};
        return Ok{};
    }

private:
    GifFileType* gif_ = nullptr;
};

}  // namespace

// Changes the caller's frames: those of another size are replaced by their fitted version, and
// with autoClear they are released as writing advances, so after a failure some may already be
// gone. Progress is called on the calling thread.
Status EncodeGifFile(std::vector<Image>& frames, const GifEncodeSettings& settings,
                     const std::filesystem::path& file, const std::function<void(float)>& progress) {
    if (frames.empty()) return Error{"GIF encode: no frames"};
    const int width = settings.width > 0 ? settings.width : frames.front().width;
    const int height = settings.height > 0 ? settings.height : frames.front().height;
    // GIF stores the canvas size in 16-bit fields.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return Error{fmt::format("GIF encode: a {}x{} clip cannot be written", width, height)};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Image& frame = frames[i];
        // The later steps index pixels without bounds checks, so the buffer must match the stated
        // size exactly.
        if (frame.empty() || (frame.channels != 3 && frame.channels != 4) ||
            frame.pixels.size() != std::size_t(frame.width) * frame.height * frame.channels)
            return Error{fmt::format("GIF encode: frame {} holds no readable picture", i)};
        if (frame.width != width || frame.height != height)
            frame = Fit(frame, width, height, settings.resizeMode);
    }

    // hardware_concurrency may return 0 when the number is unknown; one worker is the least the
    // write loop can run with.
    const int threads = std::max(
        1, settings.threads > 0 ? settings.threads : int(std::max(1u, std::thread::hardware_concurrency())));
    auto palette = MakePalette(frames, settings.quality, threads);
    if (!palette) return Error{palette.error()};
    Remapper remapper(std::move(palette.value()));

    // Written beside the target and renamed over it when whole.
    const std::filesystem::path temporary = file.string() + ".part";
    std::error_code ec;
    // An error here is not reported by itself; if the directory is missing, opening the file below
    // fails and names the path.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    GifFile gif;
    if (auto opened = gif.Open(temporary); !opened) return opened;
    // Closes before removing, since some platforms refuse to delete an open file. Once the workers
    // have started they must be joined before this is called.
    auto fail = [&](Status status) {
        (void)gif.Close();  // the write already failed; the file goes
        std::filesystem::remove(temporary, ec);
        return status;
    };

    // giflib wants a power of two as map size. Entries beyond the palette are filled with black,
    // including 255, which later frames mark as transparent.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) return fail(Error{"GIF encode: out of memory"});
    for (int i = 0; i < 256; ++i) {
        const Rgb c = i < int(remapper.palette().size()) ? remapper.palette()[i] : Rgb{0, 0, 0};
        map->Colors[i] = {c.r, c.g, c.b};
    }
    // The loop block and the per-frame control blocks exist only in GIF89a. The version goes out
    // with the header, so it is set first.
    EGifSetGifVersion(gif.get(), true);
    const int screenRc = EGifPutScreenDesc(gif.get(), width, height, 8, 0, map);
    // giflib keeps its own copy of the map. Freeing it before the check covers success and failure
    // alike.
    GifFreeMapObject(map);
    if (auto s = gif.Check(screenRc, "header"); !s) return fail(s);

    // The loop count: the NETSCAPE2.0 application block.
    {
        // After the leading 1 comes the loop count, low byte first: 300 is written as 44, 1. A
        // count of 0 means loop forever.
        const unsigned char loop[3] = {1, std::uint8_t(settings.loopCount & 0xff),
                                       std::uint8_t((settings.loopCount >> 8) & 0xff)};
        int rc = EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE);
        if (rc == GIF_OK) rc = EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0");
        if (rc == GIF_OK) rc = EGifPutExtensionBlock(gif.get(), 3, loop);
        if (rc == GIF_OK) rc = EGifPutExtensionTrailer(gif.get());
        if (auto s = gif.Check(rc, "loop block"); !s) return fail(s);
    }

    // Seconds to hundredths, rounded: 1/30 s becomes 3. Negative delays become 0.
    const int delay = std::max(0, int(std::lround(settings.frameDelay * 100.0f)));
    const std::size_t count = frames.size();
    // Workers remap frames in order, a few ahead of this thread, which writes
    // (LZW-codes) each frame as soon as it is ready; remap and LZW overlap.
    // Frame i's remap reads frame i - 1, which is released only after frame i
    // is written, so no worker ever reads a released frame.
    const std::size_t ahead = std::size_t(2 * threads);
    std::vector<IndexedFrame> indexedFrames(count);
    std::vector<char> ready(count, 0);
    // Guards next, written, stop, ready and indexedFrames.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0, written = 0;
    bool stop = false;
    auto remapLoop = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // A worker sleeps only while frames remain but the writer is too far behind.
            changed.wait(lock, [&] { return stop || next >= count || next < written + ahead; });
            if (stop || next >= count) return;
            const std::size_t i = next++;
            // The remap runs unlocked, otherwise the workers would take turns; only claiming a
            // frame and storing its result are serialised.
            lock.unlock();
            IndexedFrame indexed = RemapFrame(frames[i], i > 0 ? &frames[i - 1] : nullptr, remapper);
            lock.lock();
            indexedFrames[i] = std::move(indexed);
            ready[i] = 1;
            // The writer and the workers wait on the same condition, so waking just one could pick
            // a thread that cannot proceed.
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(remapLoop);
    // Has to run on every way out once the workers exist: they use this function's locals, and
    // destroying a joinable thread ends the program.
    auto joinWorkers = [&] {
        {
            std::lock_guard lock(mutex);
            // Set under the lock so that a worker between its check and its sleep cannot miss the
            // wake-up.
            stop = true;
        }
        changed.notify_all();
        for (auto& worker : workers) worker.join();
        workers.clear();
    };
    for (std::size_t i = 0; i < count; ++i) {
        IndexedFrame indexed;
        {
            std::unique_lock lock(mutex);
            // Waits for this frame in particular, since workers may finish later ones first.
            changed.wait(lock, [&] { return ready[i] != 0; });
            indexed = std::move(indexedFrames[i]);
        }
        GraphicsControlBlock control{};
        // Leaves each frame on screen, which the transparent pixels of the next one rely on.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = i > 0 ? kTransparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        int rc = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension);
        // Not interlaced, and without a palette of its own, so the global one applies.
        if (rc == GIF_OK)
            rc = EGifPutImageDesc(gif.get(), indexed.left, indexed.top, indexed.width, indexed.height, false,
                                  nullptr);
        for (int y = 0; rc == GIF_OK && y < indexed.height; ++y)
            rc = EGifPutLine(gif.get(), indexed.indices.data() + std::size_t(y) * indexed.width,
                             indexed.width);
        if (auto s = gif.Check(rc, fmt::format("frame {}", i)); !s) {
            joinWorkers();
            return fail(s);
        }
        {
            std::lock_guard lock(mutex);
            // Moves the workers' window on by one frame.
            written = i + 1;
            // The frame before this one is no longer needed by any remap.
            if (settings.autoClear && i > 0) frames[i - 1] = Image{};
        }
        changed.notify_all();
        // Reaches 1 after the last frame, before the file is closed and renamed, so it does not
        // mean that the file is in place.
        if (progress) progress(float(i + 1) / float(count));
    }
    joinWorkers();
    if (settings.autoClear) frames.clear();
    // Closed before the rename, so the target name only ever receives a file whose end was written
    // without error.
    if (auto closed = gif.Close(); !closed) {
        std::filesystem::remove(temporary, ec);
        return closed;
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return Error{fmt::format("cannot store {}: {}", file.string(), ec.message())};
    }
    return Ok{};
}

// ---- background jobs -----------------------------------------------------------

namespace {

// State shared by all background encodes. Finished threads stay in workers until JoinAll or the
// destructor joins them.
struct Jobs {
    std::mutex mutex;
    std::vector<std::thread> workers;
    int nextId = 1;
    int running = 0;  // main-thread count: started, completion not yet delivered

    ~Jobs() {
        for (auto& worker : workers)
            if (worker.joinable()) worker.join();
    }
};

Jobs& TheJobs() {
    static Jobs jobs;
    return jobs;
}

}  // namespace

// Returns at once with a job number, counting from 1. The job owns its frames and settings, and
// its callbacks are posted to the main thread instead of being called from the worker.
int GifEncoder::Encode(std::vector<Image> frames, GifEncodeSettings settings, std::filesystem::path file,
                       Progress onProgress, Written onWritten, Failed onFailed) {
    Jobs& jobs = TheJobs();
    std::lock_guard lock(jobs.mutex);
    const int job = jobs.nextId++;
    ++jobs.running;
    jobs.workers.emplace_back([job, frames = std::move(frames), settings, file = std::move(file),
                               onProgress = std::move(onProgress), onWritten = std::move(onWritten),
                               onFailed = std::move(onFailed)]() mutable {
        auto status = EncodeGifFile(frames, settings, file, [&](float fraction) {
            // Copies onProgress for each post because it is needed again; the two completion
            // callbacks are used once and can be moved.
            if (onProgress) MainThread::Post([onProgress, job, fraction] { onProgress(job, fraction); });
        });
        // Frees the pictures before the outcome is posted, whatever autoClear says.
        frames = {};
        std::string path = file.string();
        MainThread::Post(
            [job, status, path, onWritten = std::move(onWritten), onFailed = std::move(onFailed)] {
                // Lowered before the callbacks, so a callback that asks RunningJobs no longer
                // finds its own job counted.
                --TheJobs().running;
                if (status) {
                    if (onWritten) onWritten(job, path);
                } else if (onFailed) {
                    onFailed(job, status.error());
                }
            });
    });
    return job;
}

// Includes jobs whose file is done but whose completion has not yet run on the main thread.
int GifEncoder::RunningJobs() {
    std::lock_guard lock(TheJobs().mutex);
    return TheJobs().running;
}

// Waits for the threads, not for their callbacks: completions may still be queued when this
// returns.
void GifEncoder::JoinAll() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(TheJobs().mutex);
        // Takes the threads out under the lock and joins them without it, so Encode is not blocked
        // meanwhile. A job started during the wait is not joined here.
        workers.swap(TheJobs().workers);
    }
    for (auto& worker : workers)
        if (worker.joinable()) worker.join();
}

}  // namespace engine
