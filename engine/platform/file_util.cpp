#include "engine/platform/file_util.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace engine {
namespace {

Status WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Error{std::strerror(errno)};
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return Ok{};
}

}  // namespace

Status WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    auto directory = path.parent_path();
    if (!directory.empty()) {
        std::filesystem::create_directories(directory, ec);
        if (ec) return Error{fmt::format("cannot create directory {}: {}", directory.string(), ec.message())};
    }
    std::random_device random;
    auto temporary = path;
    temporary += fmt::format(".tmp{:08x}", random());

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Error{fmt::format("cannot create {}: {}", temporary.string(), std::strerror(errno))};
    auto status = WriteAll(fd, bytes.data(), bytes.size());
    if (status && ::fsync(fd) != 0) status = Error{std::strerror(errno)};
    ::close(fd);
    if (!status) {
        std::filesystem::remove(temporary, ec);
        return Error{fmt::format("cannot write {}: {}", path.string(), status.error())};
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return Error{fmt::format("cannot replace {}: {}", path.string(), ec.message())};
    }
    return Ok{};
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view text) {
    return WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace engine
