// Built-in tables of the error reporting (data in error_tables.cpp).
#pragma once
#include <windows.h>

namespace kx {

struct ErrorTableRow {  // code -> string id of its reason text
  HRESULT code;
  DWORD textId;
};
struct ContextRow {  // operation context -> string id of its sentence
  DWORD context;
  DWORD textId;
};
struct ExceptionNameRow {
  DWORD code;
  const char* name;
};

extern const ErrorTableRow kBuiltInCodes[];
extern const int kBuiltInCodeCount;
extern const ContextRow kContexts[];
extern const int kContextCount;
extern const ExceptionNameRow kExceptionNames[];
extern const int kExceptionNameCount;

// String ids of the error reporting's own texts.
constexpr DWORD kIdContextDefault = 48160;  // "An error occurred during the current operation."
constexpr DWORD kIdCodeMissing = 48401;     // "\n\nError 0x%08x (message missing)"
constexpr DWORD kIdWarningPrefix = 48402;   // "Warning: "

}  // namespace kx
