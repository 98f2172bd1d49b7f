// Technical dumps for crashes: hex dumps, the exception record with module,
// thread, registers, code bytes and stack, and the exception filter that
// shows them in an error box. Every line is bounded by the room left in the
// output, which always stays terminated.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "error_tables.h"
#include "error_report.h"
#include "kx.h"

namespace {

constexpr int kMinRoom = 50;  // a dump stops when less room than this is left
// Used for both the ANSI dump and its wide copy. The conversion yields no more characters than
// there were bytes, so the copy fits.
constexpr int kFilterDumpBytes = 4096;

// Appends formatted ANSI text to a fixed buffer, never past its end.
class Out {
 public:
  // A null buffer or a size of zero or less becomes size 0, which makes Put do nothing and the
  // reported length 0.
  Out(char* buffer, int size) : buf_(buffer), size_(buffer && size > 0 ? size : 0) {
    if (size_) buf_[0] = 0;
  }
  // Counts the terminator too, so a room of 1 means the buffer is full.
  int room() const { return size_ - len_; }
  int length() const { return len_; }
  bool HasRoom() const { return room() >= kMinRoom; }
  void Put(const char* format, ...) {
    if (room() <= 1) return;
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(buf_ + len_, size_t(room() - 1), format, args);
    va_end(args);
    // _vsnprintf returns a negative value when the text is cut and then adds no terminator. With
    // 10 bytes free and 12 characters to write, 9 are kept and the terminator goes into the tenth.
    if (n < 0 || n >= room() - 1) n = room() - 1;  // cut to the room left
    len_ += n;
    buf_[len_] = 0;
  }

 private:
  char* buf_;
  int size_;
  int len_ = 0;
};

// Checks memory without touching it, by asking the system about each region the range crosses.
// This matters while handling a crash, where reading a bad address would raise a second exception.
bool Readable(const void* p, size_t n) {
  MEMORY_BASIC_INFORMATION mbi;
  const char* a = static_cast<const char*>(p);
  const char* end = a + n;
  while (a < end) {
    if (!VirtualQuery(a, &mbi, sizeof(mbi)) || mbi.State != MEM_COMMIT) return false;
    // Guard pages are refused because the first access to one raises an exception and removes the
    // guard.
    if (mbi.Protect & (PAGE_NOACCESS | PAGE_GUARD)) return false;
    if (!(mbi.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
      return false;
    // Continues at the start of the next region, so a range across a boundary needs both sides to
    // be readable.
    a = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
  }
  return true;
}

void DumpHexTo(Out& out, const void* address, int count) {
  const unsigned char* p = static_cast<const unsigned char*>(address);
  // Room is checked once per line. A full line takes 11 characters for the address, 24 for the
  // hex, 8 for the text and 2 for the line end, 45 in all, which kMinRoom covers.
  for (int line = 0; line < count && out.HasRoom(); line += 8) {
    out.Put(" %08X: ", unsigned(reinterpret_cast<ULONG_PTR>(p + line)));
    for (int i = 0; i < 8; ++i) {
      // Blanks keep the text column aligned on a short last line: with count 10 the second line
      // has two bytes and six blanks.
      if (line + i >= count)
        out.Put("   ");
      else if (Readable(p + line + i, 1))
        out.Put("%02X ", p[line + i]);
      else
        out.Put(".. ");
    }
    for (int i = 0; i < 8 && line + i < count; ++i) {
      const bool ok = Readable(p + line + i, 1);
      const unsigned char c = ok ? p[line + i] : 0;
      out.Put("%c", ok && c >= 32 && c <= 126 ? char(c) : '.');
    }
    out.Put("\r\n");
  }
}

// The count is in DWORDs, not bytes. A full line is 11 + 4 * 9 + 2 = 49 characters, which with the
// terminator is exactly kMinRoom.
void DumpWordsTo(Out& out, const void* address, int count) {
  const DWORD* p = static_cast<const DWORD*>(address);
  for (int line = 0; line < count && out.HasRoom(); line += 4) {
    out.Put(" %08X: ", unsigned(reinterpret_cast<ULONG_PTR>(p + line)));
    for (int i = 0; i < 4 && line + i < count; ++i) {
      if (Readable(p + line + i, 4))
        out.Put("%08X ", unsigned(p[line + i]));
      else
        out.Put("........ ");
    }
    out.Put("\r\n");
  }
}

const char* ExceptionName(DWORD code) {
  for (int i = 0; i < kx::kExceptionNameCount; ++i)
    if (kx::kExceptionNames[i].code == code) return kx::kExceptionNames[i].name;
  return "Unknown Type";
}

// File name (no folder) of the module at a base, into out.
void ModuleName(HMODULE base, char* out, int size) {
  // The name stays empty when the base is null or does not belong to a module.
  out[0] = 0;
  char path[MAX_PATH];
  if (base && GetModuleFileNameA(base, path, MAX_PATH)) {
    const char* name = KxGetFileNamePtrA(path);
    strncpy(out, name, size_t(size - 1));
    // strncpy adds no terminator when the name fills the buffer.
    out[size - 1] = 0;
  }
}

// Allocation base of the committed region holding an address, or null.
void* RegionBase(const void* p) {
  MEMORY_BASIC_INFORMATION mbi;
  if (!VirtualQuery(p, &mbi, sizeof(mbi)) || mbi.State != MEM_COMMIT) return nullptr;
  // For an address inside a loaded module, the allocation base is the module's handle, which is
  // why callers pass it to ModuleName. For heap or stack memory it is just the start of that
  // block.
  return mbi.AllocationBase;
}

void StackTo(Out& out, const CONTEXT& ctx) {
  out.Put("Stack Dump:\r\n");
  const DWORD* sp = reinterpret_cast<const DWORD*>(ULONG_PTR(ctx.Esp));
  MEMORY_BASIC_INFORMATION mbi;
  if (!VirtualQuery(sp, &mbi, sizeof(mbi))) return;
  // The stack grows downwards, so the end of the region holding ESP serves as its top.
  const DWORD* top = reinterpret_cast<const DWORD*>(static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize);
  const int available = int(top - sp);
  // With fewer than 20 words left all of them are printed. Otherwise 16 are, which leaves at least
  // the four words at the top for the closing part.
  int first = available < 20 ? available : 16;
  int codeSeen = 0;
  // Prints one stack word and returns false when the caller should stop, either for lack of room
  // or because the word cannot be read.
  auto word = [&](const DWORD* at, const char* prefix) {
    if (!out.HasRoom()) return false;
    if (!Readable(at, 4)) {
      out.Put("%s%08X: ........ \r\n", prefix, unsigned(reinterpret_cast<ULONG_PTR>(at)));
      return false;
    }
    const DWORD v = *at;
    out.Put("%s%08X: %08X ", prefix, unsigned(reinterpret_cast<ULONG_PTR>(at)), unsigned(v));
    void* base = RegionBase(reinterpret_cast<const void*>(ULONG_PTR(v)));
    if (base) {
      char name[MAX_PATH];
      ModuleName(static_cast<HMODULE>(base), name, MAX_PATH);
      // A value pointing into committed memory is also shown as base and offset: 00401234 in a
      // block based at 00400000 reads "00400000 + 1234", with the module name in brackets if there
      // is one.
      out.Put(" %08X + %X (%s)", unsigned(reinterpret_cast<ULONG_PTR>(base)),
              unsigned(v - DWORD(reinterpret_cast<ULONG_PTR>(base))), name);
    }
    out.Put("\r\n");
    return true;
  };
  auto isCode = [](DWORD v) {
    void* base = RegionBase(reinterpret_cast<const void*>(ULONG_PTR(v)));
    return base && ULONG_PTR(base) <= 0x10000000 && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                                            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                                        reinterpret_cast<LPCWSTR>(ULONG_PTR(v)), nullptr);
  };
  int i = 0;
  for (; i < first; ++i) {
    if (Readable(sp + i, 4) && isCode(sp[i])) ++codeSeen;
    if (!word(sp + i, " ")) break;
  }
  // Above those words: code addresses with a few words of context each.
  const DWORD* scanEnd = top - 4;
  int context = 0;
  const DWORD* at = sp + i;
  while (codeSeen < 6 && at < scanEnd && out.HasRoom()) {
    if (!Readable(at, 4)) break;
    if (isCode(*at)) {
      ++codeSeen;
      word(at, ">");
      for (int c = 0; c < 4 && context < 16 && at + 1 < scanEnd; ++c, ++context) word(++at, " ");
    }
    ++at;
  }
  if (at < scanEnd && out.HasRoom()) {
    out.Put("- - -\r\n");
    for (const DWORD* w = top - 4; w < top; ++w) word(w, " ");
  }
}

}  // namespace

// Returns the number of characters written, without the terminator. Unreadable bytes appear as
// dots, so any address may be given.
KX_EXTERN_C int KXAPI KxErrorHandler_DumpHex(LPSTR output, int size, const void* address, int count) {
  Out out(output, size);
  DumpHexTo(out, address, count);
  return out.length();
}

KX_EXTERN_C int KXAPI KxErrorHandler_DumpHexDWords(LPSTR output, int size, const void* address, int count) {
  Out out(output, size);
  DumpWordsTo(out, address, count);
  return out.length();
}

// Each bit of sections selects one part: 0x01 the exception, 0x02 the module, 0x04 the registers,
// 0x08 the code bytes, 0x10 the stack and 0x20 the thread. The output order is fixed and differs
// from the bit order.
KX_EXTERN_C int KXAPI KxErrorHandler_DumpExceptionRecord(LPSTR output, int size, LPCSTR threadName,
                                                        EXCEPTION_POINTERS* pointers, DWORD sections) {
  // Constructed before the pointers are checked, so the output is an empty string even when the
  // function returns 0 early.
  Out out(output, size);
  if (!pointers || !pointers->ExceptionRecord) return 0;
  if (sections == 0) sections = 0xFF;
  const EXCEPTION_RECORD& rec = *pointers->ExceptionRecord;
  const ULONG_PTR ip = reinterpret_cast<ULONG_PTR>(rec.ExceptionAddress);
  if ((sections & 0x01) && out.HasRoom()) {
    char access[48] = "";
    // For an access violation the first parameter tells the kind of access, with 0 for a read, and
    // the second the address that was accessed.
    if (rec.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec.NumberParameters >= 2)
      snprintf(access, sizeof(access), " %s:0x%X", rec.ExceptionInformation[0] ? "WRITE" : "READ",
               unsigned(rec.ExceptionInformation[1]));
    out.Put("Exception 0x%X (%s)%s IP:0x%X\r\n", unsigned(rec.ExceptionCode), ExceptionName(rec.ExceptionCode), access,
            unsigned(ip));
  }
  if ((sections & 0x02) && out.HasRoom()) {
    // The base is null when the address is not in committed memory, as after a call through a bad
    // pointer. The line then shows an empty name and the whole address as the offset.
    void* base = RegionBase(reinterpret_cast<const void*>(ip));
    char name[MAX_PATH];
    ModuleName(static_cast<HMODULE>(base), name, MAX_PATH);
    out.Put("In Module '%s' at Address 0x%X + 0x%X\r\n", name, unsigned(reinterpret_cast<ULONG_PTR>(base)),
            unsigned(ip - reinterpret_cast<ULONG_PTR>(base)));
  }
  // The context may be missing. Registers and stack are then left out, and the thread line has an
  // empty stack range.
  const CONTEXT* ctx = pointers->ContextRecord;
  if ((sections & 0x20) && out.HasRoom()) {
    MEMORY_BASIC_INFORMATION mbi = {};
    char stack[40] = "";
    if (ctx && VirtualQuery(reinterpret_cast<const void*>(ULONG_PTR(ctx->Esp)), &mbi, sizeof(mbi)))
      snprintf(stack, sizeof(stack), "0x%X-0x%X", unsigned(reinterpret_cast<ULONG_PTR>(mbi.BaseAddress)),
               unsigned(reinterpret_cast<ULONG_PTR>(mbi.BaseAddress) + mbi.RegionSize));
    // The id is that of the calling thread, so the dump must be made on the thread that raised the
    // exception.
    out.Put("Thread: %s ID=0x%X Stack=%s\r\n", threadName ? threadName : "", unsigned(GetCurrentThreadId()), stack);
  }
  if (ctx && (sections & 0x04) && out.HasRoom()) {
    out.Put("Registers:\r\n");
    out.Put(" EAX=%08x CS=%04x EIP=%08x EFLGS=%08x\r\n", unsigned(ctx->Eax), unsigned(ctx->SegCs), unsigned(ctx->Eip),
            unsigned(ctx->EFlags));
    out.Put(" EBX=%08x SS=%04x ESP=%08x EBP=%08x\r\n", unsigned(ctx->Ebx), unsigned(ctx->SegSs), unsigned(ctx->Esp),
            unsigned(ctx->Ebp));
    out.Put(" ECX=%08x DS=%04x ESI=%08x FS=%04x\r\n", unsigned(ctx->Ecx), unsigned(ctx->SegDs), unsigned(ctx->Esi),
            unsigned(ctx->SegFs));
    out.Put(" EDX=%08x ES=%04x EDI=%08x GS=%04x\r\n", unsigned(ctx->Edx), unsigned(ctx->SegEs), unsigned(ctx->Edi),
            unsigned(ctx->SegGs));
  }
  if ((sections & 0x08) && out.HasRoom()) {
    out.Put("Bytes at CS:EIP:\r\n");
    DumpHexTo(out, reinterpret_cast<const void*>(ip), 16);
  }
  // The stack comes last because its length varies, so it can only use the room the other parts
  // have left.
  if (ctx && (sections & 0x10) && out.HasRoom()) StackTo(out, *ctx);
  return out.length();
}

// Returns EXCEPTION_EXECUTE_HANDLER once the box has been shown. Without a record, for a
// misalignment, or under a debugger it passes the exception on and shows nothing.
KX_EXTERN_C LONG KXAPI KxErrorHandler_ExceptionFilter(EXCEPTION_POINTERS* pointers, LPCSTR threadName) {
  if (!pointers || !pointers->ExceptionRecord) return EXCEPTION_CONTINUE_SEARCH;
  if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_DATATYPE_MISALIGNMENT) return EXCEPTION_CONTINUE_SEARCH;
  // Static storage keeps these 4096 bytes off the stack, which may be nearly used up when the
  // exception is a stack overflow.
  static char dump[kFilterDumpBytes];
  KxErrorHandler_DumpExceptionRecord(dump, kFilterDumpBytes, threadName, pointers, 0);
  using DebuggerFn = BOOL(WINAPI*)();
  // Looked up at run time, so the module does not depend on kernel32 having the function. If it is
  // missing, no debugger is assumed.
  auto present = reinterpret_cast<DebuggerFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsDebuggerPresent")));
  if (present && present()) return EXCEPTION_CONTINUE_SEARCH;

  // Cleared before the caption and the dump are appended, so that details of an earlier error do
  // not show in this box.
  kx::DetailsClear();
  wchar_t caption[128] = L"";
  kx::AppCaption(caption, 128);
  kx::DetailsAppendLine(KX_E_EXCEPTION, caption);
  static wchar_t wide[kFilterDumpBytes];
  if (!MultiByteToWideChar(CP_ACP, 0, dump, -1, wide, kFilterDumpBytes)) wide[0] = 0;
  kx::DetailsAppendLine(KX_E_EXCEPTION, wide);  // the dump as text, never as a format
  KxErrorHandler_MsgBoxText(nullptr, MB_ICONEXCLAMATION,
                            KxErrorHandler_GetErrorMessage(KXERRORCONTEXT(0), KX_E_EXCEPTION, nullptr), FALSE);
  return EXCEPTION_EXECUTE_HANDLER;
}
