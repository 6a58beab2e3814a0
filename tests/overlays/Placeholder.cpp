// Replaced by this area's real tests.
#include <gtest/gtest.h>
TEST(Placeholder, Builds) {}
