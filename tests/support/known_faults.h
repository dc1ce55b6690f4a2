// Garment faults that are known and still to be mended, listed in
// tests/data/known_garment_faults.txt, one "<check> <item> <pose>" a line.
// A check that finds a listed fault notes it and goes on; it fails on any
// fault that is not listed, and on a listed one it no longer finds, so the
// list can only shrink as garments are mended.
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace test_support {

class KnownFaults {
public:
    static KnownFaults Load(const std::string& path = VORNIKA_KNOWN_FAULTS) {
        KnownFaults faults;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream words(line);
            Key key;
            if (words >> std::get<0>(key) >> std::get<1>(key) >> std::get<2>(key)) faults.listed_.insert(key);
        }
        return faults;
    }

    // Whether the fault is listed; a listed one is marked as still there.
    bool Known(const std::string& check, const std::string& item, const std::string& pose) {
        const Key key{check, item, pose};
        if (!listed_.count(key)) return false;
        seen_.insert(key);
        return true;
    }

    // Listed faults of `check` that were looked for and not found: mended.
    std::vector<std::string> Mended(const std::string& check,
                                    const std::set<std::string>& itemsChecked) const {
        std::vector<std::string> out;
        for (const Key& key : listed_)
            if (std::get<0>(key) == check && itemsChecked.count(std::get<1>(key)) && !seen_.count(key))
                out.push_back(std::get<1>(key) + " " + std::get<2>(key));
        return out;
    }

private:
    using Key = std::tuple<std::string, std::string, std::string>;
    std::set<Key> listed_, seen_;
};

}  // namespace test_support
