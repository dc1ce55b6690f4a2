// StringSetDB: one numbered text of the string table, in the three locales.
#pragma once

#include <string>

struct StringSetDB {
    int index = 0;
    std::string string_ko;
    std::string string_en;
    std::string string_jp;
};
