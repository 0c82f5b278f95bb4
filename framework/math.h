// The math module: absolute value, maximum and clamping, int and float
// overloads (the suffix 2 marks the float one), and sine and cosine of
// degrees in single precision, as the graphics API turns. No state.
#pragma once

int bb_math_Abs(int x);  // the most negative int stays unchanged
float bb_math_Abs2(float x);
int bb_math_Max(int x, int y);
float bb_math_Max2(float x, float y);
float bb_math_Clamp2(float x, float low, float high);  // low when x < low, high when x > high
float bb_math_Sin(float degrees);
float bb_math_Cos(float degrees);
