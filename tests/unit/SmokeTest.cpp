#include <gtest/gtest.h>
#include "engine/core/Runtime.h"
TEST(Smoke, Builds) { SUCCEED(); }
