// The object layout CLog shares between callers built with GCC and with the
// platform's own compiler (see log_abi.cpp).
#pragma once

class CLog;

namespace kx {

// Points the object at the virtual table that serves both kinds of caller.
// Called at the end of every constructor.
void UseSharedLogTable(CLog* log);

}  // namespace kx
