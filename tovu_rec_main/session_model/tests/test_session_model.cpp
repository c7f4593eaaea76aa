#include <gtest/gtest.h>
TEST(SessionModelPlaceholder, Builds) {}
