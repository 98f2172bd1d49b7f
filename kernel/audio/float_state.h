// The floating-point state a kernel computes under, whatever its caller set.
//
// The plain loops do their arithmetic on the x87 unit, whose precision and
// rounding come from the calling thread's control word (a thread may have
// set 24-bit precision or another rounding mode); the SIMD loops depend on
// the SSE control register in the same way. A kernel sets the state its
// results are defined under once per call and hands the caller's back on
// return. Pure computation (see sample_layout.h).
#pragma once
#include <cstdint>

namespace kx::audio {

// x87 control words: 64-bit precision with every exception masked, rounding
// to nearest (the state the conversion rules are computed in) or toward zero.
constexpr uint16_t kX87Nearest = 0x037F;
constexpr uint16_t kX87TowardZero = 0x0F7F;

#if defined(__i386__)

// The x87 environment for the scope: the caller's environment is saved
// (control word, status flags), the given control word set, and on exit the
// caller's environment restored, so that neither its modes nor its flags
// change and no exception it unmasked is raised by the kernel's work.
// The x87 stack must hold nothing across the scope's ends: the computation
// inside runs in a function of its own (noinline), which returns with an
// empty stack.
class ScopedX87 {
 public:
  explicit ScopedX87(uint16_t cw = kX87Nearest) {
    asm volatile("fnstenv %0\n\tfldcw %1" : "=m"(env_) : "m"(cw) : "memory");
  }
  ~ScopedX87() { asm volatile("fldenv %0" : : "m"(env_) : "memory"); }
  ScopedX87(const ScopedX87&) = delete;
  ScopedX87& operator=(const ScopedX87&) = delete;

  // Changes the control word inside the scope.
  static void Set(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw) : "memory"); }

 private:
  struct Environment {
    uint8_t bytes[28];  // the 32-bit protected-mode x87 environment
  } env_;
};

// The SSE control register for the scope: every exception masked, round to
// nearest, no flush-to-zero, no denormals-are-zero; the caller's register
// (modes and flags) restored on exit.
class ScopedMxcsr {
 public:
  __attribute__((target("sse"))) ScopedMxcsr() {
    asm volatile("stmxcsr %0\n\tldmxcsr %1" : "=m"(saved_) : "m"(kExact) : "memory");
  }
  __attribute__((target("sse"))) ~ScopedMxcsr() { asm volatile("ldmxcsr %0" : : "m"(saved_) : "memory"); }
  ScopedMxcsr(const ScopedMxcsr&) = delete;
  ScopedMxcsr& operator=(const ScopedMxcsr&) = delete;

 private:
  static constexpr uint32_t kExact = 0x1F80;
  uint32_t saved_;
};

#else

class ScopedX87 {
 public:
  explicit ScopedX87(uint16_t = kX87Nearest) {}
  static void Set(uint16_t) {}
};
class ScopedMxcsr {};

#endif

}  // namespace kx::audio
