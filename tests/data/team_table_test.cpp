// The team table: names by index, as the data files' team fields give them.
#include "data/data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(TeamTable, NamesByIndex) {
    struct Case {
        int index;
        LPCWSTR name;
    } cases[] = {{-1, u"All-Star Game"}, {0, u"Avalanche"}, {2, u"Blue Jackets"}, {3, u"Blues"},
                 {7, u"Capitals"},       {10, u"Flames"},   {29, u"Wild"},        {30, nullptr},
                 {-2, nullptr},          {1000, nullptr},   {INT32_MIN, nullptr}};
    for (const Case& c : cases) {
        LPCWSTR name = TeamName(c.index);
        if (c.name) {
            ASSERT_NE(name, nullptr) << c.index;
            EXPECT_EQ(std::u16string(name), c.name);
        } else {
            EXPECT_EQ(name, nullptr) << c.index;
        }
    }
    // A team field read with _wtol names the team as the files store it.
    struct Field {
        LPCWSTR text;
        LPCWSTR name;
    } fields[] = {{u"7", u"Capitals"}, {u"  7", u"Capitals"}, {u"7\r\n", u"Capitals"},
                  {u"", u"Avalanche"}, {u"x", u"Avalanche"},  {u"-1", u"All-Star Game"}};
    for (const Field& f : fields)
        EXPECT_EQ(std::u16string(TeamName(_wtol(f.text))), f.name);
}

} // namespace
