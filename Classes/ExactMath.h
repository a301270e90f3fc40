// The conversions the sound path relies on to be bit-exact on every machine.
//
// - Float or double to a 32-bit integer truncates toward zero and saturates at
//   the integer limits; NaN gives 0 (the plain C++ cast is undefined there).
// - 32-bit integer sums and differences wrap like two's-complement hardware.
// The engine is built with -ffp-contract=off, so a product is always rounded
// before it is added.
#pragma once

#include <cstdint>

inline int32_t truncSat(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483648.0) return INT32_MAX;
  if (x <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// The same in single precision, where -2^31 is exact and the common case
// costs two comparisons.
inline int32_t truncSat(float x) {
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x >= -2147483648.0f) return static_cast<int32_t>(x);
  if (x < -2147483648.0f) return INT32_MIN;
  return 0;  // NaN
}

inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
