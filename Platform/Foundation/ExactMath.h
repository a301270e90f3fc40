// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The conversions the sound path relies on to be bit-exact on every machine.
//
// - Float or double to a 32-bit integer truncates toward zero and saturates at
//   the integer limits; NaN gives 0 (the plain C++ cast is undefined there).
// - 32-bit integer sums and differences wrap like two's-complement hardware.
// - bitCast reinterprets a value's bits as another type of the same size.
// The engine is built with -ffp-contract=off, so a product is always rounded
// before it is added.
#pragma once

#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

inline int32_t truncSat(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483648.0) return INT32_MAX;
  if (x <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// The same in single precision, on the render path's hot loop. SSE's
// truncating conversion gives INT32_MIN for anything it cannot represent, so
// only that one result needs a second look.
inline int32_t truncSat(float x) {
#if defined(__SSE__)
  int32_t r = _mm_cvtt_ss2si(_mm_set_ss(x));
  if (r != INT32_MIN) return r;
  if (x >= 0.0f) return INT32_MAX;
  return x < 0.0f ? INT32_MIN : 0;  // -2^31 itself, below it, or NaN
#else
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x >= -2147483648.0f) return static_cast<int32_t>(x);
  return x < 0.0f ? INT32_MIN : 0;
#endif
}

inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// std::bit_cast where the standard library lacks it (emscripten's libc++):
// the compiler builtin behind it, which g++ and clang both have.
template <typename To, typename From>
constexpr To bitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From), "bitCast needs types of the same size");
  return __builtin_bit_cast(To, from);
}
