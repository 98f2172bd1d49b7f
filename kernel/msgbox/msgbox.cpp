// Message boxes: the system box with the library's formatting, default owner
// and caption and centring over its owner; the custom box with the extra
// buttons, the check box and the details pane; and the process-wide hook
// that answers boxes for unattended runs.
//
// The application data is set once by the registering thread; only that
// thread may change the hooks. Texts are formatted within kTextChars and an
// argument text is never formatted a second time: the formatted text is
// shown as it stands.
#include "msgbox.h"

#include <mmsystem.h>

#include <string>

#include "kx.h"
#include "lang/lang_record.h"
#include "printf/printf.h"
#include "support/module_instance.h"
#include "support/multimedia.h"

namespace kx {
namespace {

// KxMsgBox and KxMsgBoxId expand their text and hand it to KxMessageBox, which settles the owner,
// asks the installed hook and shows the system box only if the answer is -1. The shared state is
// g_app. KxMsgBoxSetAppData resets all of it, hooks included, so it has to run before a hook is
// set. A separate window hook lives just long enough to centre one system box.
constexpr size_t kTextChars = 2048;
constexpr int kCaptionChars = 128;

struct MsgBoxAppData {
  DWORD thread;
  HINSTANCE instance;
  HWND mainWindow;
  KXMSGBOXHOOK hook;
  void* hookData;
  wchar_t caption[kCaptionChars];
  // Non-null while a box waits to be centred; it also keeps a second centring hook from being
  // installed.
  HHOOK centringHook;
  wchar_t centringCaption[kCaptionChars];
};
// Until KxMsgBoxSetAppData runs, thread is 0, which matches no running thread, so both hook
// setters return FALSE.
MsgBoxAppData g_app;

// String ids of the button texts.
constexpr UINT kTextOk = 48383, kTextCancel = 48384, kTextAbort = 48385, kTextRetry = 48386,
               kTextIgnore = 48387, kTextYes = 48388, kTextNo = 48389, kTextYesToAll = 48390,
               kTextNoToAll = 48391, kTextDelete = 48392;

// The order within a set matters: the default index of a style counts from the left, so index 1 in
// set 10 is "yes to all". Numbers 0 to 5 match the button styles of MessageBoxW.
const ButtonSet kSets[] = {
    {0, 1, {{IDOK, kTextOk}}, true},
    {1, 2, {{IDOK, kTextOk}, {IDCANCEL, kTextCancel}}, true},
    {2, 3, {{IDABORT, kTextAbort}, {IDRETRY, kTextRetry}, {IDIGNORE, kTextIgnore}}, false},
    {3, 3, {{IDYES, kTextYes}, {IDNO, kTextNo}, {IDCANCEL, kTextCancel}}, true},
    {4, 2, {{IDYES, kTextYes}, {IDNO, kTextNo}}, false},
    {5, 2, {{IDRETRY, kTextRetry}, {IDCANCEL, kTextCancel}}, true},
    {10, 4, {{IDYES, kTextYes}, {KXID_YESTOALL, kTextYesToAll}, {IDNO, kTextNo}, {IDCANCEL, kTextCancel}}, true},
    {11, 3, {{IDYES, kTextYes}, {IDNO, kTextNo}, {KXID_DELETE, kTextDelete}}, false},
    {12, 4, {{IDYES, kTextYes}, {IDNO, kTextNo}, {KXID_NOTOALL, kTextNoToAll}, {IDCANCEL, kTextCancel}}, true},
    {13,
     5,
     {{IDYES, kTextYes},
      {KXID_YESTOALL, kTextYesToAll},
      {IDNO, kTextNo},
      {KXID_NOTOALL, kTextNoToAll},
      {IDCANCEL, kTextCancel}},
     true},
};

const wchar_t kInvalidParameter[] = L"Invalid Message Box parameter...User intervention is needed!!!!";

HWND ResolveOwner(HWND owner) {
  if (owner == KXMB_NO_OWNER) return nullptr;
  if (owner) return owner;
  // If the main window has a dialog open, the last active popup is that dialog, so the box is
  // owned by it and not by the window behind it.
  return g_app.mainWindow ? GetLastActivePopup(g_app.mainWindow) : nullptr;
}

bool NeedsFormatting(const wchar_t* text) {
  for (; text && *text; ++text)
    if (*text == L'%' || *text == L'$') return true;
  return false;
}

// The text of a box: the format expanded within kTextChars when it holds a
// directive, else the format itself.
std::wstring FormatText(const wchar_t* format, va_list args) {
  if (!format) return std::wstring();
  // A text without % or $ bypasses the formatter and its limit: 5000 plain characters are kept
  // whole, while an expanded text ends at 2047.
  if (!NeedsFormatting(format)) return format;
  std::wstring out(kTextChars, L'\0');
  const size_t n = FormatBounded(&out[0], kTextChars, format, args);
  out.resize(n < kTextChars ? n : kTextChars - 1);
  return out;
}

// --- the no-UI hook ---------------------------------------------------------

int CALLBACK NoUIHook(void* data, HWND, LPCWSTR text, LPCWSTR, UINT style) {
  // On another thread the answer is 0, not -1, so no box appears there and notify is not called.
  if (GetCurrentThreadId() != g_app.thread) return 0;
  auto notify = reinterpret_cast<KXMSGBOXNOTIFY>(data);
  if (notify) notify(text ? text : L"");
  const int answer = NoUIAnswer(style);
  // An answer of -1 lets the real box appear, so the notification tells the unattended run that
  // someone has to respond.
  if (answer == -1 && notify) notify(kInvalidParameter);
  return answer;
}

// --- centring of the system box ------------------------------------------------

void RemoveCentringHook() {
  if (g_app.centringHook) UnhookWindowsHookEx(g_app.centringHook);
  g_app.centringHook = nullptr;
}

LRESULT CALLBACK CentringHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK self = g_app.centringHook;
  if (code == HC_ACTION) {
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The box has its final size when it is about to be shown.
    if (m->message == WM_SHOWWINDOW && m->wParam) {
      wchar_t cls[16] = {}, caption[kCaptionChars] = {};
      GetClassNameW(m->hwnd, cls, 16);
      GetWindowTextW(m->hwnd, caption, kCaptionChars);
      // "#32770" is the window class of every standard dialog, so the caption has to single out
      // the box. Both captions are cut to 127 characters, so a longer title still matches.
      if (lstrcmpW(cls, L"#32770") == 0 && lstrcmpW(caption, g_app.centringCaption) == 0) {
        KxWndCenter(m->hwnd, nullptr, POINT{0, 0}, KXWC_PARENT | KXWC_UPPERTHIRD);
        const LRESULT r = CallNextHookEx(self, code, wParam, lParam);
        // One centring is enough. The field becomes null, so the removal after MessageBoxW does
        // nothing.
        RemoveCentringHook();
        return r;
      }
    }
  }
  return CallNextHookEx(self, code, wParam, lParam);
}

}  // namespace

const ButtonSet* FindButtonSet(int number) {
  for (const ButtonSet& s : kSets)
    if (s.number == number) return &s;
  return nullptr;
}

int NoUIAnswer(UINT style) {
  const ButtonSet* set = FindButtonSet(int(style & KXMB_BUTTONS));
  if (!set || set->number == 0) return IDOK;
  // Set 4 holds Yes and No: index 0 answers IDYES, index 1 IDNO, and index 2 is past the end and
  // gives -1.
  const int index = int((style & KXMB_DEFAULT) >> 8);
  return index < set->count ? set->buttons[index].id : -1;
}

const wchar_t* BeepSoundName(int kind) {
  switch (kind) {
    case 1:
      return L"SystemExclamation";
    case 2:
      return L"SystemAsterisk";
    case 3:
      return L"SystemQuestion";
    case 4:
      return L"Merrowind_DoneProcessing";
    default:
      return L"SystemDefault";
  }
}

const wchar_t* KernelText(UINT id) { return KxGetString(KernelLang(), id); }

int AskMsgBoxHook(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
  return g_app.hook ? g_app.hook(g_app.hookData, owner, text, caption, style) : -1;
}
const wchar_t* RegisteredCaption() { return g_app.caption; }
HINSTANCE MsgBoxInstance() { return g_app.instance ? g_app.instance : ModuleInstance(); }
HWND ResolveMsgBoxOwner(HWND owner) { return ResolveOwner(owner); }
std::wstring FormatMsgBoxText(const wchar_t* format, va_list args) { return FormatText(format, args); }

}  // namespace kx

using namespace kx;

KX_EXTERN_C BOOL KXAPI KxMsgBoxSetAppData(HINSTANCE instance, HWND mainWindow, LPCWSTR caption) {
  // This has to precede the reset, which would erase the handle and leave the hook installed with
  // no means of removing it.
  RemoveCentringHook();
  g_app = MsgBoxAppData{};
  g_app.thread = GetCurrentThreadId();
  g_app.instance = instance;
  g_app.mainWindow = mainWindow;
  if (caption) lstrcpynW(g_app.caption, caption, kCaptionChars);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxMsgBoxSetHook(KXMSGBOXHOOK hook, void* data) {
  if (GetCurrentThreadId() != g_app.thread) return FALSE;
  g_app.hook = hook;
  g_app.hookData = hook ? data : nullptr;
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxMsgBoxSetNoUIHook(KXMSGBOXNOTIFY notify) {
  if (GetCurrentThreadId() != g_app.thread) return FALSE;
  // A null notify removes only the no-UI hook; a hook set through KxMsgBoxSetHook stays in place.
  if (notify) {
    g_app.hook = NoUIHook;
    g_app.hookData = reinterpret_cast<void*>(notify);
  } else if (g_app.hook == NoUIHook) {
    g_app.hook = nullptr;
    g_app.hookData = nullptr;
  }
  return TRUE;
}

KX_EXTERN_C int KXAPI KxMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
  // The owner is settled before the hook is asked, so the hook sees the window the box would
  // really get.
  owner = ResolveOwner(owner);
  const int hooked = AskMsgBoxHook(owner, text, caption, style);
  if (hooked != -1) return hooked;
  if (!caption) caption = g_app.caption[0] ? g_app.caption : nullptr;
  bool installed = false;
  // There is one slot for the centring hook. If it is taken, this box is shown without installing
  // another.
  if (style != (MB_SYSTEMMODAL | MB_ICONHAND) && !g_app.centringHook) {
    // The hook procedure lives in this module, so the hook names it.
    g_app.centringHook = SetWindowsHookExW(WH_CALLWNDPROC, CentringHook, ModuleInstance(), GetCurrentThreadId());
    if (g_app.centringHook) {
      // MessageBoxW titles a box without a caption "Error", so that is the title to look for.
      lstrcpynW(g_app.centringCaption, caption ? caption : L"Error", kCaptionChars);
      installed = true;
    }
  }
  const int answer = MessageBoxW(owner, text ? text : L"", caption, style);
  // The hook is still in place if no matching window was shown. The flag keeps this call from
  // removing a hook that another call installed.
  if (installed) RemoveCentringHook();
  return answer;
}

KX_EXTERN_C int KXAPIV KxMsgBox(HWND owner, UINT style, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring text = FormatText(format, args);
  va_end(args);
  return KxMessageBox(owner, text.c_str(), nullptr, style);
}

KX_EXTERN_C int KXAPIV KxMsgBoxId(tKXLANG* lang, HWND owner, UINT style, UINT stringId, ...) {
  va_list args;
  va_start(args, stringId);
  const std::wstring text = FormatText(KxGetString(lang, stringId), args);
  va_end(args);
  return KxMessageBox(owner, text.c_str(), nullptr, style);
}

KX_EXTERN_C BOOL KXAPI KxBeep(int kind) {
  // SND_NODEFAULT asks for silence when the sound is not found, and SND_ASYNC for a return without
  // waiting for it to end.
  return kx::PlaySystemSound(BeepSoundName(kind), SND_ASYNC | SND_NODEFAULT);
}
