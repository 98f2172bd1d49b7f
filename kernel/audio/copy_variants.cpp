// Processor-specific variants of the format-copy kernels and the choice
// among them by processor class.
#include "format_copy_kernels.h"

namespace kx::audio {

FormatCopyFn FormatCopyVariant(uint32_t dstType, uint32_t srcType, Variant v) {
  if (v == Variant::kPlain) return PlainFormatCopy(dstType, srcType);
  return nullptr;
}

FormatCopyFn SelectFormatCopy(uint32_t dstType, uint32_t srcType, uint32_t) {
  return PlainFormatCopy(dstType, srcType);
}

}  // namespace kx::audio
