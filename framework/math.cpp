// The math module.
#include "framework/math.h"

// Negating through unsigned keeps the most negative int as it is.
int bb_math_Abs(int x) { return x >= 0 ? x : static_cast<int>(0u - static_cast<unsigned>(x)); }
float bb_math_Abs2(float x) { return x >= 0 ? x : -x; }
int bb_math_Max(int x, int y) { return x > y ? x : y; }
float bb_math_Max2(float x, float y) { return x > y ? x : y; }
