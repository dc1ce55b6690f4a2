#include "engine/platform/file_util.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp";
constexpr std::size_t kTemporaryDigits = 8;
// Kept copies of one file stop at this many; past it something else is wrong.
constexpr int kMaxKeptCopies = 1000;

std::string Reason(int error) {
    return std::strerror(error);
}

// Closes the descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; answers 0 or the errno of a failing close (which may report
    // a write the disk refused).
    int Close() {
        int result = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// 0 or the errno of the first failing write.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Flushes the directory entry of a rename; a directory that cannot be opened
// or synced (some file systems refuse) leaves the rename as durable as the
// system makes it anyway.
void SyncDirectory(const std::filesystem::path& directory) {
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

template <typename Container>
Result<Container> ReadWhole(const std::filesystem::path& path, std::size_t maxBytes) {
    // Not blocking on open: a pipe without a writer would wait forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Error{fmt::format("cannot open {}: {}", path.string(), Reason(errno))};
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Error{fmt::format("cannot read {}: {}", path.string(), Reason(errno))};
    if (S_ISDIR(info.st_mode)) return Error{fmt::format("{} is a directory, not a file", path.string())};
    if (!S_ISREG(info.st_mode)) return Error{fmt::format("{} is not a regular file", path.string())};
    const auto tooLong = [&] {
        return Error{fmt::format("{} is longer than {} bytes", path.string(), maxBytes)};
    };
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return tooLong();

    Container data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Error{fmt::format("cannot read {}: {}", path.string(), Reason(errno))};
        }
        if (got == 0) break;
        // The size on disk is no promise: the file may grow while it is read,
        // and files of the system report no size at all.
        if (data.size() + static_cast<std::size_t>(got) > maxBytes) return tooLong();
        data.insert(data.end(), buffer, buffer + got);
    }
    return data;
}

}  // namespace

Status WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       FileAccess access) {
    std::error_code ec;
    auto directory = path.parent_path();
    if (!directory.empty()) {
        std::filesystem::create_directories(directory, ec);
        if (ec) return Error{fmt::format("cannot create directory {}: {}", directory.string(), ec.message())};
    }
    std::random_device random;
    auto temporary = path;
    temporary += fmt::format("{}{:0{}x}", kTemporaryMark, random(), kTemporaryDigits);

    // O_EXCL: never write through something already standing under the name.
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0644;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return Error{fmt::format("cannot create {}: {}", temporary.string(), Reason(errno))};
    FileDescriptor file(fd);
    int error = WriteAll(fd, bytes.data(), bytes.size());
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (int closed = file.Close(); error == 0) error = closed;
    if (error != 0) {
        std::filesystem::remove(temporary, ec);
        return Error{fmt::format("cannot write {}: {}", path.string(), Reason(error))};
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        std::error_code removed;
        std::filesystem::remove(temporary, removed);
        return Error{fmt::format("cannot replace {}: {}", path.string(), renamed.message())};
    }
    SyncDirectory(directory);
    return Ok{};
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view text, FileAccess access) {
    return WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                           access);
}

Result<bool> RestrictToOwner(const std::filesystem::path& path) {
    // O_NOFOLLOW: a link put in the file's place must not carry the change elsewhere.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        // Nothing there, or a link: neither is a file of ours to change (its
        // reader says what is wrong with it).
        if (errno == ENOENT || errno == ELOOP) return false;
        return Error{fmt::format("cannot open {}: {}", path.string(), Reason(errno))};
    }
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Error{fmt::format("cannot read {}: {}", path.string(), Reason(errno))};
    if (!S_ISREG(info.st_mode) || (info.st_mode & 077) == 0) return false;
    if (::fchmod(fd, info.st_mode & 0700) != 0)
        return Error{fmt::format("cannot change the mode of {}: {}", path.string(), Reason(errno))};
    return true;
}

Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
    return ReadWhole<std::vector<std::uint8_t>>(path, maxBytes);
}

Result<std::string> ReadFileText(const std::filesystem::path& path, std::size_t maxBytes) {
    return ReadWhole<std::string>(path, maxBytes);
}

bool IsTemporaryFileName(std::string_view name) {
    const std::size_t suffix = kTemporaryMark.size() + kTemporaryDigits;
    if (name.size() <= suffix) return false;
    std::string_view tail = name.substr(name.size() - suffix);
    if (!tail.starts_with(kTemporaryMark)) return false;
    for (char c : tail.substr(kTemporaryMark.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

int RemoveStaleTemporaryFiles(const std::filesystem::path& directory, std::chrono::seconds minAge) {
    std::error_code ec;
    std::filesystem::directory_iterator it(directory, ec);
    if (ec) return 0;  // no directory yet: nothing was left behind
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        if (!IsTemporaryFileName(entry.path().filename().string())) continue;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError)) continue;
        auto changed = entry.last_write_time(entryError);
        if (entryError || now - changed < minAge) continue;
        if (std::filesystem::remove(entry.path(), entryError)) {
            ++removed;
            Log::Info(fmt::format("removed {}, left by an interrupted write", entry.path().string()));
        } else if (entryError) {
            Log::Warning(fmt::format("cannot remove {}, left by an interrupted write: {}",
                                     entry.path().string(), entryError.message()));
        }
    }
    if (ec) Log::Warning(fmt::format("cannot list {}: {}", directory.string(), ec.message()));
    return removed;
}

Status PrepareDataDirectory(const std::filesystem::path& directory) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return Error{fmt::format("cannot create directory {}: {}", directory.string(), ec.message())};
    if (!std::filesystem::is_directory(directory, ec)) {
        return Error{fmt::format("{} is not a directory", directory.string())};
    }
    // The probe carries the temporary naming, so a stop right here leaves
    // nothing that the next start does not remove.
    std::random_device random;
    auto probe = directory / fmt::format(".write-check{}{:0{}x}", kTemporaryMark, random(), kTemporaryDigits);
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Error{fmt::format("cannot write in {}: {}", directory.string(), Reason(errno))};
    ::close(fd);
    std::filesystem::remove(probe, ec);
    RemoveStaleTemporaryFiles(directory);
    return Ok{};
}

Result<std::filesystem::path> KeepAside(const std::filesystem::path& path) {
    for (int n = 0; n < kMaxKeptCopies; ++n) {
        auto kept = path;
        kept += n == 0 ? std::string(".bad") : fmt::format(".bad.{}", n);
        // Renamed only where no entry stands, so no earlier copy is replaced.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
        int error = errno;
        if (error == EEXIST) continue;
        if (error != EINVAL && error != ENOSYS) {
            return Error{
                fmt::format("cannot rename {} to {}: {}", path.string(), kept.string(), Reason(error))};
        }
        // A file system without the no-replace rename: look, then rename.
        std::error_code ec;
        if (std::filesystem::symlink_status(kept, ec).type() != std::filesystem::file_type::not_found)
            continue;
        std::filesystem::rename(path, kept, ec);
        if (ec) {
            return Error{
                fmt::format("cannot rename {} to {}: {}", path.string(), kept.string(), ec.message())};
        }
        return kept;
    }
    return Error{fmt::format("{} already has {} kept copies", path.string(), kMaxKeptCopies)};
}

}  // namespace engine
