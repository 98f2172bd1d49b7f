// The token table of the formatted-text engine: named values for "$(name)",
// sorted by name without case, one allocation per token, under the table's
// own lock.
#pragma once
#include <cstddef>

#include "printf/pure/printf_core.h"

namespace kx {
namespace tokens {

bool Create();   // false when the table cannot be created
void Destroy();
bool Add(const wchar_t* name, const wchar_t* value);
bool Delete(const wchar_t* name);
// Appends the value of name[0, length) to out; false for an unknown name.
bool Append(const wchar_t* name, size_t length, fmt::Output& out);

}  // namespace tokens
}  // namespace kx
