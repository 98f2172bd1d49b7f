// Message boxes: the button sets and the pieces the system box and the
// custom box share.
#pragma once
#include <windows.h>

#include <cstdarg>
#include <string>

namespace kx {

struct ButtonDef {
  int id;       // the answer
  UINT textId;  // its text in the kernel's string table
};

struct ButtonSet {
  int number;
  int count;
  ButtonDef buttons[5];  // left to right
  bool closable;         // Escape and Close answer
};

// String ids of the custom box's own texts.
constexpr UINT kTextDetailsMore = 48393;  // "&Details >>"
constexpr UINT kTextDontShow = 48394;     // "Do no&t show this message again."
constexpr UINT kTextDetailsLess = 48395;  // "No &Details"

// The set of a number, or null for a number without one.
const ButtonSet* FindButtonSet(int number);
// The answer of the no-UI hook for a style: the default button's id (1 for
// set 0 and numbers without a set), or -1 when the default index is past the
// set's last button.
int NoUIAnswer(UINT style);
// The system sound that KxBeep plays for a kind.
const wchar_t* BeepSoundName(int kind);

// Shared with the custom box.
HWND ResolveMsgBoxOwner(HWND owner);
std::wstring FormatMsgBoxText(const wchar_t* format, va_list args);
// The installed hook's answer, or -1 when there is none or it lets the box show.
int AskMsgBoxHook(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
const wchar_t* RegisteredCaption();
HINSTANCE MsgBoxInstance();
const wchar_t* KernelText(UINT id);

}  // namespace kx
