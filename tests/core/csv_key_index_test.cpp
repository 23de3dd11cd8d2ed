// The CSV table's key index against a plain map as the model: adds, finds and
// removals in random order, with wrap-around at the end of the slot array and
// growth, must always agree.

#include "core/csv_key_index.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace {

using Entries = std::list<std::pair<const std::string, int>>;
using Index = QXGameFramework::CSV::CsvKeyIndex<Entries::iterator>;

TEST(CsvKeyIndexTest, AgreesWithAMapThroughAddsAndRemovals) {
    // The fixed seed makes each run repeat the same sequence, so a failure can be reproduced.
    std::mt19937 random(11);
    // Twelve keys are added and removed again and again in a small table; 5000 keys give a large
    // one. The large one reserves room for 1250 keys, fewer than can be present, so it can still
    // have to grow.
    for (size_t keySpace : {12u, 300u, 5000u}) {
        Entries entries;
        std::map<std::string, Entries::iterator> model;
        Index index;
        if (keySpace > 1000) index.reserve(keySpace / 4);
        for (int step = 0; step < 40000; ++step) {
            const std::string key = "k" + std::to_string(random() % keySpace);
            switch (random() % 3) {
                case 0: {  // add
                    // The index stores list iterators, so the entry must exist first. A refused
                    // duplicate is still the last element and is taken off again; other iterators
                    // of a std::list stay valid.
                    entries.emplace_back(key, step);
                    auto it = std::prev(entries.end());
                    const bool added = index.emplace(it->first, it);
                    ASSERT_EQ(added, model.count(key) == 0) << key;
                    if (added) {
                        model.emplace(key, it);
                    } else {
                        entries.pop_back();
                    }
                    break;
                }
                case 1: {  // remove
                    auto found = model.find(key);
                    // Also called for absent keys, which must change nothing. It comes before the
                    // list erase, so the index has let go of the iterator before its entry is
                    // destroyed.
                    index.erase(key);
                    if (found != model.end()) {
                        entries.erase(found->second);
                        model.erase(found);
                    }
                    break;
                }
                default: {  // find
                    const auto* it = index.find(key);
                    auto found = model.find(key);
                    ASSERT_EQ(it != nullptr, found != model.end()) << key;
                    if (it != nullptr) {
                        EXPECT_EQ(*it, found->second);
                    }
                }
            }
        }
        // Catches keys that were lost but not looked up again by the random finds.
        for (const auto& [key, it] : model) {
            ASSERT_NE(index.find(key), nullptr) << key;
            EXPECT_EQ(index.count(key), 1u);
        }
        index.clear();
        EXPECT_EQ(index.find("k1"), nullptr);
    }
}

}  // namespace
