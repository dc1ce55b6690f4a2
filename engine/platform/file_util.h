// Whole-file reads, atomic replacement, and the care of files that went bad:
// temporary files left by an interrupted write, and damaged files kept aside.
// Nothing here throws: every operation answers a value or an error message.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

// The most a whole-file read takes unless the caller names a smaller limit.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

// Who may read a file the app writes: everyone (0644, less the umask), or
// only the user who runs the app (0600), for files holding account data.
enum class FileAccess { Shared, OwnerOnly };

// Writes `bytes` to a temporary file beside `path` (named `path` plus
// ".tmp" and eight hex digits), flushes it to disk and renames it over
// `path`, so a stop in the middle leaves the old file whole. Creates the
// directory when missing. The new file has `access` from its creation on,
// whatever mode the file it replaces had. On failure the temporary file is
// removed and the error names the step that failed and its reason.
Status WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       FileAccess access = FileAccess::Shared);
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view text,
                       FileAccess access = FileAccess::Shared);

// Takes the group's and others' permissions off an existing regular file.
// Answers whether it changed the mode; nothing at `path`, a symbolic link
// (never followed) or anything but a regular file is left alone (false).
Result<bool> RestrictToOwner(const std::filesystem::path& path);

// Reads a whole regular file of at most `maxBytes`. A directory, a device, a
// pipe or a longer file is an error, as is a failing read; the error names
// the file and the reason.
Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                std::size_t maxBytes = kMaxFileBytes);
Result<std::string> ReadFileText(const std::filesystem::path& path, std::size_t maxBytes = kMaxFileBytes);

// True for a file name of WriteFileAtomic's temporary files.
bool IsTemporaryFileName(std::string_view name);

// Removes the temporary files that interrupted writes left in `directory`
// (not in its subfolders): regular files of our temporary naming last
// changed more than `minAge` ago, so a write in flight in another process is
// left alone. Each removal is logged; answers how many were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& directory,
                              std::chrono::seconds minAge = std::chrono::seconds(60));

// Readies the app's data directory at start: creates it when missing, proves
// that it takes new files (a probe file is made and removed), and removes the
// stale temporary files of interrupted writes. The error says why nothing
// could be saved there.
Status PrepareDataDirectory(const std::filesystem::path& directory);

// Moves a damaged file (or whatever stands at `path`) aside under the first
// free name of `path` + ".bad", ".bad.1", ".bad.2", ..., never over an
// earlier kept copy. Answers the name it now has, or why it could not be kept.
Result<std::filesystem::path> KeepAside(const std::filesystem::path& path);

}  // namespace engine
