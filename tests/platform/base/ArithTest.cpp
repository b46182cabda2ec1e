// MulDiv: a 64-bit product, rounding half away from zero, -1 for a zero
// divisor or a result that does not fit.
#include <gtest/gtest.h>

#include <climits>

#include <windows.h>

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit)
{
    struct Case {
        int number, numerator, denominator, expected;
    } cases[] = {
        {300, 100, 200, 150},  {301, 100, 200, 151},    {-301, 100, 200, -151}, {301, -100, 200, -151},
        {-301, -100, -200, -151}, {5, 1, 2, 3},         {-5, 1, 2, -3},        {7, 1, 3, 2},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},           {INT_MAX, 2, 1, -1},   {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},  {10, 20, 0, -1},         {0, 5, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}
