#include <gtest/gtest.h>

#include "core/board.h"

namespace hexlife {
namespace {

TEST(Board, SmokeClear) {
    RandomFill(1);
    ClearField();
    EXPECT_EQ(Cells[0][27], 0);
}

}  // namespace
}  // namespace hexlife
