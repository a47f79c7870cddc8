#include <gtest/gtest.h>
#include "VecMat/Vector.h"
TEST(Vector, Placeholder) { EXPECT_EQ(Tarvik::makeVector(3)->size, 3u); }
