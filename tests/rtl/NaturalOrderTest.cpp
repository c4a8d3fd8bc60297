#include "rtl/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(NaturalOrder, SortsNamesAsAFileManagerShowsThem)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"ep2.mkv", "ep10.mkv"},
        {"Ep2.mkv", "ep10.mkv"}, // case plays no part in the order
        {"ep9.mkv", "EP10.mkv"},
        {"a.mkv", "B.mkv"},
        {"ep1.mkv", "ep1a.mkv"}, // a name is before a longer one it begins
        {"ep01.mkv", "ep2.mkv"}, // leading zeros do not make a number larger
        // Equal but for leading zeros or case: the plain bytes decide.
        {"ep01.mkv", "ep1.mkv"},
        {"Ep1.mkv", "ep1.mkv"},
        {"s1e9.mkv", "s1e10.mkv"},
        {"s1e10.mkv", "s2e1.mkv"},
        {"film 2.mkv", "film 10.mkv"},
        {"2.mkv", "a.mkv"}, // digits before letters, as "2" < "a"
        {"ep99999999999999999999998", "ep99999999999999999999999"}, // past any integer
        {"ep9", "ep99999999999999999999999"},
        {"\xC3\xA9t\xC3\xA9 2", "\xC3\x89t\xC3\xA9 10"}, // "été 2", "Été 10"
        {"", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(NaturalLess(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(NaturalLess(c.after, c.before)) << c.after << " !< " << c.before;
    }
    for (const char* name : {"ep2.mkv", "", "007"})
        EXPECT_FALSE(NaturalLess(name, name)) << name;
}

TEST(NaturalOrder, GivesOneOrderForAFolder)
{
    std::vector<std::string> names{"ep10.mkv", "Ep1.mkv",  "ep2.mkv",  "ep01.mkv",
                                   "EP3.mkv",  "ep20.mkv", "extra.txt"};
    std::ranges::sort(names, NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"Ep1.mkv", "ep01.mkv", "ep2.mkv", "EP3.mkv",
                                               "ep10.mkv", "ep20.mkv", "extra.txt"}));
}

} // namespace
