/*
 * Stores pictures and media copies in album folders under the gallery root without replacing what
 * stands there. Both save calls turn their input into bytes in memory and pass them through
 * StoreBytes, which checks the album, to WriteNewFile, which checks the stem. There the bytes
 * first go to a temporary file in the target folder, and that file then gets the first free final
 * name. The only state a Gallery holds is its root path; which names are taken is asked of the
 * file system on each store.
 */
#include "engine/platform/gallery.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "engine/media/png.h"
#include "engine/platform/file_util.h"

namespace engine {
namespace {

// Local time to the second, so two calls within one second give the same text; WriteNewFile's
// numbering then keeps the files apart.
std::string Stamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return text;
}

std::string ErrnoText(int code) {
    return std::strerror(code);
}

// A temporary file in `directory` with WriteFileAtomic's naming, so a stop in
// the middle leaves something the data-directory sweep recognises.
Result<std::filesystem::path> WriteTemporary(const std::filesystem::path& directory, std::string_view stem,
                                             std::span<const std::uint8_t> bytes) {
    // One generator per thread, seeded on first use, so threads share no state and need no lock.
    static thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Zero padding matters because IsTemporaryFileName wants exactly eight lowercase hex
        // digits: a draw of 171 gives ".tmp000000ab".
        const auto path = directory / fmt::format("{}.tmp{:08x}", stem, random());
        // The mode is set here for good: link and rename keep the same inode, so the final name
        // shows these permissions.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(kPictureMode));
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Error{fmt::format("cannot create a file in {}: {}", directory.string(), ErrnoText(errno))};
        }
        std::size_t written = 0;
        // A write may take fewer bytes than asked, so each round continues from `written`. Empty
        // input skips the loop and yields an empty file.
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno, so "no space" is reported in its place.
                const int code = n < 0 ? errno : ENOSPC;
                ::close(fd);
                ::unlink(path.c_str());
                return Error{fmt::format("cannot write {}: {}", path.string(), ErrnoText(code))};
            }
            written += std::size_t(n);
        }
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            const int code = errno;
            ::unlink(path.c_str());
            return Error{fmt::format("cannot write {}: {}", path.string(), ErrnoText(code))};
        }
        return path;
    }
    return Error{
        fmt::format("cannot create a file in {}: every temporary name is taken", directory.string())};
}

// The new name is an entry of the directory, which syncing the file itself need not flush.
// Failures are ignored because the file already stands under its final name.
void SyncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string Gallery::MakeNewPictureFileName(std::time_t when) {
    return "Vornika_" + Stamp(when);
}

std::string Gallery::MakeNewGifFileName(std::time_t when) {
    return "Vornika_GIF_" + Stamp(when);
}

Result<std::filesystem::path> WriteNewFile(const std::filesystem::path& directory, std::string_view stem,
                                           std::string_view extension, std::span<const std::uint8_t> bytes) {
    // The stem must be a single path component, since a slash would place the file outside
    // `directory`.
    if (stem.empty() || stem.find('/') != std::string_view::npos || stem == "." || stem == "..") {
        return Error{fmt::format("\"{}\" is not a file name", stem)};
    }
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return Error{fmt::format("cannot create the folder {}: {}", directory.string(), ec.message())};

    // The temporary file lies in the target folder because neither a hard link nor a rename can
    // cross file systems.
    auto temporary = WriteTemporary(directory, stem, bytes);
    if (!temporary) return Error{temporary.error()};
    const std::filesystem::path& tmp = temporary.value();

    for (int n = 1; n < 10000; ++n) {
        // The first try has no number: stem "a" with ".png" gives "a.png", then "a_2.png", up to
        // "a_9999.png".
        const std::string name =
            n == 1 ? fmt::format("{}{}", stem, extension) : fmt::format("{}_{}{}", stem, n, extension);
        const std::filesystem::path target = directory / name;
        // link() fails when the name is taken: no window in which a file
        // another writer just made could be replaced.
        if (::link(tmp.c_str(), target.c_str()) == 0) {
            ::unlink(tmp.c_str());
            SyncDirectory(directory);
            return target;
        }
        const int code = errno;
        if (code == EEXIST) continue;
        if (code == EPERM || code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS) {
            // A file system without hard links: rename, after testing the name.
            if (std::filesystem::exists(target, ec)) continue;
            if (::rename(tmp.c_str(), target.c_str()) == 0) {
                SyncDirectory(directory);
                return target;
            }
        }
        // Holds rename's error if the fallback ran, otherwise still link's. It is read before the
        // unlink, which could overwrite errno.
        const int failure = errno;
        ::unlink(tmp.c_str());
        return Error{fmt::format("cannot store {}: {}", target.string(), ErrnoText(failure))};
    }
    ::unlink(tmp.c_str());
    return Error{
        fmt::format("cannot store {}{} in {}: every name is taken", stem, extension, directory.string())};
}

Result<std::filesystem::path> Gallery::StoreBytes(std::span<const std::uint8_t> bytes, std::string_view album,
                                                  std::string_view fileName, std::string_view extension) {
    // Only a plain folder name passes: appending an absolute path would discard root_, and ".."
    // would climb out of it.
    if (album.empty() || album.find('/') != std::string_view::npos || album == "." || album == "..") {
        return Error{fmt::format("\"{}\" is not an album name", album)};
    }
    return WriteNewFile(root_ / std::string(album), fileName, extension, bytes);
}

Result<std::filesystem::path> Gallery::SaveImageToGallery(const Image& image, std::string_view album,
                                                          std::string_view fileName, GalleryFormat format,
                                                          int quality) {
    auto encoded = EncodePng(image);
    if (!encoded) return Error{encoded.error()};
    return StoreBytes(encoded.value(), album, fileName, ".png");
}

Result<std::filesystem::path> Gallery::CopyMediaToGallery(const std::filesystem::path& source,
                                                          std::string_view album, std::string_view fileName,
                                                          std::string_view extension, bool isImage) {
    // The whole source is held in memory, so ReadFileBytes' default limit (kMaxFileBytes) also
    // caps what can be copied.
    auto bytes = ReadFileBytes(source);
    if (!bytes) return Error{bytes.error()};
    return StoreBytes(bytes.value(), album, fileName, extension);
}

int Gallery::RemoveStaleTemporaryFiles(std::string_view album) const {
    // Refuses the same names as StoreBytes, so the sweep stays within folders that pictures can be
    // stored in.
    if (album.empty() || album.find('/') != std::string_view::npos || album == "." || album == "..") return 0;
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return engine::RemoveStaleTemporaryFiles(root_ / std::string(album));
}

std::vector<std::filesystem::path> Gallery::AlbumFiles(std::string_view album) const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A missing album folder sets `ec` at construction, so the loop never runs and the list is
    // empty. An error midway ends the listing with the files found so far.
    for (std::filesystem::directory_iterator it(root_ / std::string(album), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        const std::string name = it->path().filename().string();
        // The second test is the wider one: a name with ".tmp" anywhere in it is left out,
        // whatever follows.
        if (IsTemporaryFileName(name) || name.find(".tmp") != std::string::npos) continue;
        files.push_back(it->path());
    }
    // Directory order is unspecified, hence the sort. It compares text, not numbers: "a.png",
    // "a_10.png", "a_2.png".
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace engine
