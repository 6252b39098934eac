// The program's icon at the desktop's sizes: the small ones are drawn for their size (each
// pixel clear or opaque, in the icon's own colours, the rim, the ice, the stick and the puck
// all there); the larger ones are the handheld's picture reduced, its edges smoothed.
#include "platform/user/user.h"
#include "res/res.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

std::vector<DWORD> Icon(int size) {
    HINSTANCE program = CreateModuleInstance(ProgramResources(), ProgramResourceCount());
    std::vector<DWORD> argb(size_t(size) * size);
    EXPECT_TRUE(DrawProgramIcon(program, size, argb.data()));
    return argb;
}

TEST(Icons, SmallSizesAreDrawnForTheirSize) {
    const std::map<DWORD, const char*> parts = {
        {0xFF3060A0, "rim"}, {0xFFDCEEFF, "ice"}, {0xFFE06000, "stick"}, {0xFF000000, "puck"}};
    for (int size : {16, 24}) {
        SCOPED_TRACE(size);
        std::map<DWORD, int> count;
        for (DWORD p : Icon(size)) {
            if (p == 0)
                continue; // clear: no colour of a blend left over
            ASSERT_TRUE(parts.count(p)) << std::hex << p;
            count[p]++;
        }
        for (const auto& [colour, part] : parts)
            EXPECT_GE(count[colour], 4) << part;
        // A round patch: the corners are clear, the middle is not.
        std::vector<DWORD> argb = Icon(size);
        EXPECT_EQ(argb[0], 0u);
        EXPECT_EQ(argb[size_t(size) * size - 1], 0u);
        EXPECT_NE(argb[size_t(size / 2) * size + size / 2], 0u);
    }
}

TEST(Icons, LargerSizesAreTheHandheldsPictureSmoothed) {
    for (int size : {32, 48, 256}) {
        SCOPED_TRACE(size);
        int blended = 0;
        for (DWORD p : Icon(size))
            if ((p >> 24) != 0 && (p >> 24) != 0xFF)
                blended++;
        EXPECT_GT(blended, size); // the rim's edge, all round
    }
}

// The rim keeps its share of the picture at every size: across the middle, the first opaque
// pixels from either side are the rim's colour, not ice under a faint line.
TEST(Icons, TheRimIsSolidAtEverySize) {
    for (int size : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE(size);
        std::vector<DWORD> argb = Icon(size);
        const DWORD* middle = &argb[size_t(size / 2) * size];
        int left = 0, right = size - 1;
        while (left < size && (middle[left] >> 24) != 0xFF)
            left++;
        while (right >= 0 && (middle[right] >> 24) != 0xFF)
            right--;
        ASSERT_LT(left, right);
        EXPECT_EQ(middle[left], 0xFF3060A0u) << std::hex << middle[left];
        EXPECT_EQ(middle[right], 0xFF3060A0u) << std::hex << middle[right];
    }
}

} // namespace
