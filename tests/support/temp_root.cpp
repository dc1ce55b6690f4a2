// Every build tree's tests keep their temporary files under that tree, so two
// checkouts testing at the same time never share (and delete) a directory.
// The fixtures name their directories after the test; the root set here,
// before any test runs, keeps those names apart between build trees.
#include <cstdlib>
#include <filesystem>

namespace {

const bool temporaryRootSet = [] {
    std::error_code ignored;
    std::filesystem::create_directories(VORNIKA_TEST_TMPDIR, ignored);
    return ::setenv("TMPDIR", VORNIKA_TEST_TMPDIR, 1) == 0;
}();

}  // namespace
