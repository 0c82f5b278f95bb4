// The math module: absolute value and maximum, int and float overloads
// (the suffix 2 marks the float one). No state.
#pragma once

int bb_math_Abs(int x);  // the most negative int stays unchanged
float bb_math_Abs2(float x);
int bb_math_Max(int x, int y);
float bb_math_Max2(float x, float y);
