// Gallery: the photo-gallery saver. Albums are folders under a gallery root
// (the user's pictures folder on the desktop); pictures and media copies are
// written atomically under fresh names that never replace a file already
// there, so two pictures taken in the same second both survive.
#pragma once

#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"

namespace engine {

enum class GalleryFormat { Png };

// The mode of every picture the gallery stores, PNG and GIF alike: what
// pictures in a pictures folder ordinarily have, so that viewers, editors
// and backups running as other users can read them, while only the owner
// changes them. The user's umask still narrows it (077 keeps them private).
inline constexpr unsigned kPictureMode = 0644;

class Gallery {
public:
    explicit Gallery(std::filesystem::path root) : root_(std::move(root)) {}

    // A fresh base name (no extension) from the local date and time, e.g.
    // "Vornika_20261224_153012" for PNG pictures, "Vornika_GIF_20261224_153012"
    // for GIF files. `when` is the moment named (now by default).
    static std::string MakeNewPictureFileName(std::time_t when = std::time(nullptr));
    static std::string MakeNewGifFileName(std::time_t when = std::time(nullptr));

    // Stores a picture in `album` as `fileName` + ".png". `quality` (0..100) is
    // kept for the platform interface; PNG is lossless. Answers the stored path.
    Result<std::filesystem::path> SaveImageToGallery(const Image& image, std::string_view album,
                                                     std::string_view fileName, GalleryFormat format,
                                                     int quality);
    // Copies an existing media file into `album` as `fileName` + `extension`
    // (".gif"); `isImage` marks it as a picture for the platform's index.
    Result<std::filesystem::path> CopyMediaToGallery(const std::filesystem::path& source,
                                                     std::string_view album, std::string_view fileName,
                                                     std::string_view extension, bool isImage);
    // Bytes already encoded, under `fileName` + `extension`.
    Result<std::filesystem::path> StoreBytes(std::span<const std::uint8_t> bytes, std::string_view album,
                                             std::string_view fileName, std::string_view extension);

    // The pictures of an album (regular files, no temporaries), sorted by name.
    std::vector<std::filesystem::path> AlbumFiles(std::string_view album) const;

    // Removes from `album` the temporary files that a stop in the middle of
    // storing left (our own temporary naming, last changed over a minute
    // ago, as in the data directory); the app calls it at start for the
    // albums it writes. Answers how many were removed; each is logged.
    int RemoveStaleTemporaryFiles(std::string_view album) const;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

// Writes `bytes` as a new file in `directory` named `stem` + `extension`, or
// `stem` + "_2" + `extension`, "_3", ... when that name is taken: the file
// appears whole under its final name or not at all, and never replaces one.
// Every file gets kPictureMode (less what the user's umask takes away),
// whatever the bytes are.
Result<std::filesystem::path> WriteNewFile(const std::filesystem::path& directory, std::string_view stem,
                                           std::string_view extension, std::span<const std::uint8_t> bytes);

}  // namespace engine
