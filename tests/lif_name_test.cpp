#include <gtest/gtest.h>

#include <string_view>

#include "files/lifname.h"

namespace hexlife {
namespace {

// Which chosen names the save command writes to as they are, and which get ".lif" appended.
// The rule looks at the name's bytes: the length counts bytes, the ending is compared byte for
// byte.
TEST(LifName, OnlyNamesLongerThanFiveBytesEndingInLifKeepTheirName) {
    struct Case {
        std::string_view name;
        bool appended;
    };
    const Case cases[] = {
        {"glider", true},
        {"glider.lif", false},
        {"glider.LIF", true},
        {"glider.Lif", true},
        {"glider.li", true},
        {"glider.lif.txt", true},
        {"glider.lif ", true},
        {"/home/user/glider.lif", false},
        {"/tmp/x", true},
        {"", true},
        {"lif", true},
        {".lif", true},                  // 4 bytes
        {"a.lif", true},                 // 5 bytes: not longer than 5
        {"ab.lif", false},               // 6 bytes
        {"/.lif", true},                 // 5 bytes
        {"\xd0\xbf.lif", false},         // "п.lif": 6 bytes in UTF-8
        {"\xd0\xbf\xd0\xbb.LIF", true},  // "пл.LIF"
        {"glider.lif.lif", false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(NeedsLifExtension(test.name), test.appended) << '"' << test.name << '"';
    }
}

}  // namespace
}  // namespace hexlife
