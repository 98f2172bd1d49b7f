// The SSSE3 and AVX2 variants of the format-copy kernels (wide_copy_variants.cpp).
#pragma once
#include "format_copy_kernels.h"

namespace kx::audio {

// The pair's variant with byte shuffles (packed 24-bit samples), or null.
FormatCopyFn Ssse3FormatCopy(uint32_t dstType, uint32_t srcType);

// The pair's AVX2 variant, or null.
FormatCopyFn Avx2FormatCopy(uint32_t dstType, uint32_t srcType);

}  // namespace kx::audio
