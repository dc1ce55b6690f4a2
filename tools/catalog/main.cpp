// vornika-catalog check [CONTENT-ROOT]: reports every catalogue row whose
// linked items, icons, category sprites, colours or indices are wrong, and
// exits non-zero when there is any.
#include <cstdio>
#include <string>

#include "catalogue/style_db.h"
#include "engine/render/render_assets.h"
#include "engine/resources/resources.h"
#include "tools/catalog/catalog_check.h"

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "check") {
        std::fprintf(stderr, "usage: vornika-catalog check [CONTENT-ROOT]\n");
        return 2;
    }
    engine::Resources::SetContentRoot(argc > 2 ? argv[2] : VORNIKA_CONTENT_ROOT);
    engine::RegisterRenderAssetLoaders();
    StyleDB::LoadDB();
    auto problems = CheckCatalog();
    for (auto& problem : problems) std::printf("%s: %s\n", problem.table.c_str(), problem.what.c_str());
    std::printf("catalogue check: %zu problem(s)\n", problems.size());
    return problems.empty() ? 0 : 1;
}
