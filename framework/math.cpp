// The math module.
#include "framework/math.h"

#include <cmath>

#include "framework/graphics.h"  // bb_graphics_D2R: angles turn as the graphics API turns them


// Negating through unsigned keeps the most negative int as it is.
int bb_math_Abs(int x) { return x >= 0 ? x : static_cast<int>(0u - static_cast<unsigned>(x)); }
float bb_math_Abs2(float x) { return x >= 0 ? x : -x; }
int bb_math_Max(int x, int y) { return x > y ? x : y; }
float bb_math_Max2(float x, float y) { return x > y ? x : y; }
float bb_math_Clamp2(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }
float bb_math_Sin(float degrees) { return static_cast<float>(std::sin(degrees * bb_graphics_D2R)); }
float bb_math_Cos(float degrees) { return static_cast<float>(std::cos(degrees * bb_graphics_D2R)); }
