// assetgen: writes the generated content (the UI atlas, sounds) into
// a content root's Resources folder. Output depends only on the inputs.
//
//   assetgen <Resources output dir> <catalogue DB dir>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>

#include "assetgen.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: assetgen <Resources output dir> <catalogue DB dir>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path db = argv[2];
    int failures = 0;
    auto run = [&](const char* what, engine::Status status) {
        if (!status) {
            std::fprintf(stderr, "assetgen: %s: %s\n", what, status.error().c_str());
            ++failures;
        }
    };
    run("UI atlas", assetgen::GenerateUiAtlas(out));
    run("sounds", assetgen::GenerateSounds(out));
    return failures == 0 ? 0 : 1;
}
