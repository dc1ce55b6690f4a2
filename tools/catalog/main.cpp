// vornika-catalog check [CONTENT-ROOT] [--pending FILE] [--list-missing]:
// reports every catalogue row whose linked items, icons, category sprites,
// colours or indices are wrong, and every asset a row names that is missing,
// does not load or lacks what its slot needs; exits non-zero when there is
// any. Rows in the pending list (assets still to be made) are listed, not
// failed. --list-missing prints every missing asset as a pending-list line.
#include <cstdio>
#include <string>

#include "catalogue/style_db.h"
#include "engine/animation/animator_controller.h"
#include "engine/render/render_assets.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"
#include "tools/catalog/asset_check.h"
#include "tools/catalog/catalog_check.h"

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "check") {
        std::fprintf(stderr,
                     "usage: vornika-catalog check [CONTENT-ROOT] [--pending FILE] [--list-missing]\n");
        return 2;
    }
    std::string root = VORNIKA_CONTENT_ROOT, pendingFile;
    bool listMissing = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pending" && i + 1 < argc) {
            pendingFile = argv[++i];
        } else if (arg == "--list-missing") {
            listMissing = true;
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "vornika-catalog: unknown option %s\n", arg.c_str());
            return 2;
        } else {
            root = arg;
        }
    }
    engine::Resources::SetContentRoot(root);
    engine::RegisterRenderAssetLoaders();
    engine::RegisterModelAssetLoader();
    engine::RegisterAnimationAssetLoaders();
    StyleDB::LoadDB();

    std::vector<CatalogProblem> problems;
    std::set<PendingAsset> pending;
    if (!pendingFile.empty()) pending = ReadPendingAssets(pendingFile, problems);
    AssetReport assets = CheckCatalogAssets(pending);
    // An icon is drawn from its item's asset: a row still waiting for it has none yet.
    std::set<std::pair<std::string, std::string>> pendingRows;
    for (const auto& entry : assets.pending) pendingRows.insert({entry.type, entry.name});
    auto catalogProblems = CheckCatalog(pendingRows);
    problems.insert(problems.end(), catalogProblems.begin(), catalogProblems.end());
    problems.insert(problems.end(), assets.problems.begin(), assets.problems.end());

    if (listMissing)
        for (const auto& entry : assets.missing)
            std::printf("%s %s\n", entry.type.c_str(), entry.name.c_str());
    for (const auto& entry : assets.pending)
        std::printf("pending, comes with the full wardrobe: %s %s\n", entry.type.c_str(), entry.name.c_str());
    for (auto& problem : problems) std::printf("%s: %s\n", problem.table.c_str(), problem.what.c_str());
    std::printf("catalogue check: %d asset(s) checked, %zu pending, %zu problem(s)\n", assets.checked,
                assets.pending.size(), problems.size());
    return problems.empty() ? 0 : 1;
}
