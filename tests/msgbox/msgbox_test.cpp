// Message boxes: answered by the library's hooks, and shown for real and
// answered by a timer that presses their buttons.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx.h"

namespace {

// Checks the message box functions in two ways: hooks take the box's place and record what they
// were given, or a real box opens and a timer callback on the same thread presses its buttons. The
// hook tests read the notified texts and the last recorded call. The real-box tests go through
// Answered, which loads a script, starts the timer and blocks in the box until PressNext has
// worked through the presses. Results pass through globals, so the fixture clears the hook records
// before each test and Answered resets the script before each box.
std::vector<std::wstring> g_notified;
void CALLBACK Notify(LPCWSTR text) { g_notified.push_back(text); }

// Holds the last hook call only, since a later call overwrites it. The called flag tells "no call
// came" from a call whose arguments were empty.
struct Seen {
  HWND owner;
  std::wstring text, caption;
  UINT style;
  bool called;
};
Seen g_seen;
// Used when the hook was registered with null data. SetUp does not reset it, so a test that relies
// on it sets it first.
int g_hookAnswer;

// A null text is stored as empty, but a null caption as "(null)", so that tests can tell a missing
// caption from an empty one. Non-null data must point to an int that outlives the registration,
// because the answer is read from it at each call.
int CALLBACK RecordingHook(void* data, HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
  g_seen = {owner, text ? text : L"", caption ? caption : L"(null)", style, true};
  return data ? *static_cast<int*>(data) : g_hookAnswer;
}

class MsgBox : public ::testing::Test {
 protected:
  // Registering again with no main window also drops the window that OwnerRule registers and then
  // destroys.
  void SetUp() override {
    ASSERT_TRUE(KxMsgBoxSetAppData(GetModuleHandleW(nullptr), nullptr, L"Tarn Test"));
    g_notified.clear();
    g_seen = {};
  }
  // One test registers a pointer to its own local as the hook's data, so the hook must not stay in
  // place for the next test.
  void TearDown() override {
    KxMsgBoxSetHook(nullptr, nullptr);
  }
};

// The low hex digit of the style picks the button set and the third digit the default button,
// counted from 0. So 0x0202 is set 2 (Abort, Retry, Ignore) with the third button, which answers
// IDIGNORE. The last row of the table expects IDOK from set 0 even with a default far beyond its
// single button.
TEST_F(MsgBox, NoUIHookAnswersTheDefaultButtonOfEachSet) {
  ASSERT_TRUE(KxMsgBoxSetNoUIHook(Notify));
  const struct {
    UINT style;
    int answer;
  } system[] = {
      {0x0000, IDOK},     {0x0001, IDOK},  {0x0101, IDCANCEL}, {0x0002, IDABORT}, {0x0102, IDRETRY},
      {0x0202, IDIGNORE}, {0x0003, IDYES}, {0x0203, IDCANCEL}, {0x0104, IDNO},    {0x0105, IDCANCEL},
      {0x0306, IDOK},     {0x000E, IDOK},  {0x0F00, IDOK},
  };
  for (const auto& c : system) {
    g_notified.clear();
    EXPECT_EQ(KxMsgBox(nullptr, c.style, L"Box %d", int(c.style)), c.answer) << std::hex << c.style;
    ASSERT_EQ(g_notified.size(), 1u);
    // The hook gets the finished text, not the format: style 0x0101 arrives as "Box 257".
    EXPECT_EQ(g_notified[0], L"Box " + std::to_wstring(c.style));
  }
  // The custom sets have up to five buttons, so the default digit goes up to 4: 0x040D is the
  // fifth button of set 13, Cancel.
  const struct {
    UINT style;
    int answer;
  } custom[] = {{0x010A, KXID_YESTOALL}, {0x030A, IDCANCEL}, {0x020B, KXID_DELETE},
                {0x020C, KXID_NOTOALL},  {0x030D, KXID_NOTOALL}, {0x040D, IDCANCEL}};
  for (const auto& c : custom)
    EXPECT_EQ(KxMsgBox_Custom(nullptr, c.style, nullptr, L"Custom"), c.answer) << std::hex << c.style;
  ASSERT_TRUE(KxMsgBoxSetNoUIHook(nullptr));
}

// Percent signs inside an argument must survive. If the finished text went through the formatter a
// second time, the "%s" in "100% $d sure %s" would read an argument nobody passed.
TEST_F(MsgBox, ArgumentTextsAreShownAsTheyStand) {
  g_hookAnswer = IDOK;
  ASSERT_TRUE(KxMsgBoxSetHook(RecordingHook, nullptr));
  const struct {
    const wchar_t* format;
    const wchar_t* arg;
    const wchar_t* shown;
  } cases[] = {
      {L"%s", L"100% $d sure %s", L"100% $d sure %s"},
      {L"File: %s", L"C:\\50%\\$x", L"File: C:\\50%\\$x"},
      {L"no directives here", nullptr, L"no directives here"},
  };
  for (const auto& c : cases) {
    KxMsgBox(nullptr, MB_OK, c.format, c.arg);
    EXPECT_EQ(g_seen.text, c.shown);
    EXPECT_EQ(g_seen.caption, L"(null)");  // the hook sees the caller's caption
  }
  // A long text is cut to the text buffer, never written past it.
  const std::wstring part(1000, L'x');
  // Three parts of 1000 characters make 3000. The expected 2047 plus the terminator fill 2048
  // characters.
  KxMsgBox(nullptr, MB_OK, L"%s%s%s", part.c_str(), part.c_str(), part.c_str());
  EXPECT_EQ(g_seen.text.size(), 2047u);
  // The details are taken literally, so their "%s" stays, while the message is formatted from the
  // arguments after it. The hook gets both as one text, with the details between markers.
  KxMsgBox_Custom(nullptr, KXMB_DETAILS, L"50% details %s", L"%s", L"text %d");
  EXPECT_EQ(g_seen.text, L"text %d\r\n<Details>\r\n50% details %s\r\n</Details>");
  // Unlike KxMsgBox above, the custom box passes the hook the registered caption when the caller
  // has none to give.
  EXPECT_EQ(g_seen.caption, L"Tarn Test");
}

TEST_F(MsgBox, StringIdsAreReadThroughTheLanguageRecord) {
  g_hookAnswer = IDOK;
  ASSERT_TRUE(KxMsgBoxSetHook(RecordingHook, nullptr));
  tKXLANG* lang = nullptr;
  // GetModuleHandleW finds only a module that is already loaded and takes no reference, so the
  // library must be in the process before this runs.
  ASSERT_EQ(KxLang_Open(&lang, GetModuleHandleW(L"TarnReWire.dll"), 0, 0), S_OK);
  EXPECT_EQ(KxMsgBoxId(lang, nullptr, MB_OK, 1517), IDOK);
  EXPECT_EQ(g_seen.text, L"ReWire Driver");
  KxLang_Close(lang);
}

// A details box without details, or a check box without a place for its state, returns 0 before
// the hook is asked. The third call has what it needs and gets its 7 through the data pointer,
// which shows that the pointer reaches the hook.
TEST_F(MsgBox, CustomBoxRefusesMissingDetailsOrCheckState) {
  int answer = 7;
  ASSERT_TRUE(KxMsgBoxSetHook(RecordingHook, &answer));
  BOOL check = FALSE;
  EXPECT_EQ(KxMsgBox_CustomEx(nullptr, KXMB_DETAILS, nullptr, nullptr, &check, L"x"), 0);
  EXPECT_EQ(KxMsgBox_CustomEx(nullptr, KXMB_CHECKBOX, nullptr, nullptr, nullptr, L"x"), 0);
  EXPECT_FALSE(g_seen.called);
  EXPECT_EQ(KxMsgBox_CustomEx(nullptr, KXMB_CHECKBOX | 4, nullptr, nullptr, &check, L"x"), 7);
  EXPECT_TRUE(g_seen.called);
}

TEST_F(MsgBox, OwnerRule) {
  g_hookAnswer = IDOK;
  ASSERT_TRUE(KxMsgBoxSetHook(RecordingHook, nullptr));
  KxMsgBox(nullptr, MB_OK, L"x");
  EXPECT_EQ(g_seen.owner, nullptr);  // no main window registered
  // Created without WS_VISIBLE, so the window never appears on the screen. It only serves as a
  // valid owner handle.
  HWND main = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(KxMsgBoxSetAppData(GetModuleHandleW(nullptr), main, L"Tarn Test"));
  // Set again after the new registration, so the test does not depend on the hook outliving that
  // call.
  ASSERT_TRUE(KxMsgBoxSetHook(RecordingHook, nullptr));
  KxMsgBox(nullptr, MB_OK, L"x");
  // With no popup owned by the window, GetLastActivePopup returns the window itself.
  EXPECT_EQ(g_seen.owner, GetLastActivePopup(main));
  KxMsgBox(KXMB_NO_OWNER, MB_OK, L"x");
  EXPECT_EQ(g_seen.owner, nullptr);
  DestroyWindow(main);
}

// Packs both results into one exit code: 1 if the first hook was accepted, 2 if the second was, 3
// for both. Only 0 means that both were refused.
DWORD WINAPI ChangeHookFromWorker(LPVOID) {
  return KxMsgBoxSetHook(RecordingHook, nullptr) + 2 * KxMsgBoxSetNoUIHook(Notify);
}

DWORD WINAPI BoxFromWorker(LPVOID) { return DWORD(KxMsgBox(nullptr, MB_YESNO, L"from a worker")); }

TEST_F(MsgBox, OnlyTheRegisteringThreadChangesHooksAndTheNoUIHookAnswersOnlyIt) {
  HANDLE t = CreateThread(nullptr, 0, ChangeHookFromWorker, nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  // A start value no thread here returns, so the 0 checked below must come from the worker.
  DWORD code = 99;
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  EXPECT_EQ(code, 0u);
  ASSERT_TRUE(KxMsgBoxSetNoUIHook(Notify));
  t = CreateThread(nullptr, 0, BoxFromWorker, nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  // The worker's box returns 0 and leaves no notification: the no-UI hook set on this thread did
  // not answer for it.
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(g_notified.empty());
  // Removing the no-UI hook leaves another hook alone.
  g_hookAnswer = 42;
  ASSERT_TRUE(KxMsgBoxSetHook(RecordingHook, nullptr));
  ASSERT_TRUE(KxMsgBoxSetNoUIHook(nullptr));
  // No button has the id 42, so this answer can come only from the recording hook.
  EXPECT_EQ(KxMsgBox(nullptr, MB_OK, L"x"), 42);
}

// --- real boxes, answered by a timer ------------------------------------------

struct Script {
  std::vector<int> presses;  // button ids, in order; 0: a plain tick
  size_t next;
  int idleTicks;             // ticks after the script ran out
  // Screen coordinates, taken at the first tick that finds the box, before anything is pressed.
  RECT boxRect;
  std::wstring detailsText;
  int heightBefore, heightAfter;
  std::wstring layoutFault;  // empty when the first look found the layout sound
};
Script g_script;

// Finds the first visible top-level dialog and stops the enumeration there. "#32770" is the window
// class of system dialogs, message boxes included. Without a match the output stays untouched, so
// the caller must start it at null.
BOOL CALLBACK FindBox(HWND w, LPARAM out) {
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

// Checks the custom box's layout: every visible button inside the client
// area, all in one row without overlap, the text and check box above it.
std::wstring LayoutFault(HWND box) {
  wchar_t cls[16] = {};
  RECT client;
  GetClientRect(box, &client);
  std::vector<RECT> row;
  RECT text = {}, check = {};
  bool hasCheck = false;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // Reads the control's own style bit. IsWindowVisible would also depend on the parent being
    // visible.
    if (!(GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(c, &r);
    // A RECT is two POINTs in memory, so both corners are converted from screen to client
    // coordinates in one call.
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    GetClassNameW(c, cls, 16);
    const int id = GetDlgCtrlID(c);
    if (id == 1003) text = r;
    if (id == 300) {
      check = r;
      hasCheck = true;
    }
    // A check box is a window of class Button too, so it is kept out of the row by its id.
    if (lstrcmpiW(cls, L"Button") == 0 && id != 300) {
      if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) return L"button outside";
      for (const RECT& o : row) {
        RECT i;
        // IntersectRect reports only a non-empty overlap, so buttons whose edges touch still pass.
        if (IntersectRect(&i, &o, &r)) return L"buttons overlap";
        if (o.top != r.top) return L"buttons not in one row";
      }
      row.push_back(r);
    }
  }
  if (row.empty()) return L"no buttons";
  if (text.bottom > row[0].top) return L"text below the buttons";
  if (hasCheck && (check.bottom > row[0].top || check.top < text.top)) return L"check box not above the buttons";
  return L"";
}

// Runs inside the box's own message loop, because the loop dispatches this thread's timer
// messages. Each tick uses up at most one script entry. A tick that comes before the box is
// visible uses none.
void CALLBACK PressNext(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, LPARAM(&box));
  if (!box) return;
  if (g_script.next >= g_script.presses.size()) {
    // A box still open well after its script ran out ends with an answer no
    // button has, so that the test fails instead of waiting.
    if (++g_script.idleTicks > 50) EndDialog(box, 999);
    return;
  }
  if (g_script.next == 0) {
    GetWindowRect(box, &g_script.boxRect);
    g_script.layoutFault = LayoutFault(box);
  }
  const int id = g_script.presses[g_script.next++];
  // The height has to be taken before the press below, which makes the box grow.
  if (id == 200) {
    RECT r;
    GetWindowRect(box, &r);
    g_script.heightBefore = r.bottom - r.top;
  }
  if (id == 300) {
    SendDlgItemMessageW(box, 300, BM_CLICK, 0, 0);
  } else if (id == IDCANCEL) {
    // Sent without a button handle, as Escape does in a dialog that has no Cancel button. This
    // lets a script try to close boxes that lack one.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  } else if (id != 0 && GetDlgItem(box, id)) {  // only a button the box has
    // Posted rather than sent, so the box handles the press in its loop after this callback has
    // returned.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(box, id)));
  }
  // Measures one tick after the details button, when the posted press has been handled. For {200,
  // 0, IDOK} the second tick leaves next at 2, and presses[0] is the 200 it looks for.
  if (id == 0 && g_script.next >= 2 && g_script.presses[g_script.next - 2] == 200) {
    RECT r;
    GetWindowRect(box, &r);
    g_script.heightAfter = r.bottom - r.top;
    wchar_t text[64] = {};
    GetDlgItemTextW(box, 200, text, 64);
    g_script.detailsText = text;
  }
}

// Resets the script, shows the box and returns its answer. The call to show blocks until the box
// closes, and the timer fires every 20 ms meanwhile. With no window given, SetTimer picks the id
// itself, so KillTimer needs the returned one.
template <typename F>
int Answered(std::vector<int> presses, F show) {
  g_script = {std::move(presses), 0, 0, {}, L"", 0, 0};
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, PressNext);
  const int answer = show();
  KillTimer(nullptr, timer);
  return answer;
}

TEST_F(MsgBox, SystemBoxesOfEverySetAnswerThePressedButtonCentred) {
  const struct {
    UINT style;
    int press;
  } cases[] = {{MB_OK, IDOK},          {MB_OKCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDRETRY},
               {MB_YESNOCANCEL, IDNO}, {MB_YESNO, IDYES},       {MB_RETRYCANCEL, IDRETRY}};
  for (const auto& c : cases) {
    EXPECT_EQ(Answered({c.press}, [&] { return KxMessageBox(KXMB_NO_OWNER, L"Answer me", nullptr, c.style); }),
              c.press)
        << c.style;
    const RECT& r = g_script.boxRect;
    // Centred across, and a third of the free height from the top: on a 1920 by 1080 screen a box
    // of 400 by 180 sits at 760, 300.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2) << c.style;
    EXPECT_EQ(r.top, GetSystemMetrics(SM_CYSCREEN) / 3 - (r.bottom - r.top) / 3) << c.style;
  }
}

TEST_F(MsgBox, AnInvalidDefaultShowsTheBoxAfterAll) {
  ASSERT_TRUE(KxMsgBoxSetNoUIHook(Notify));
  // 0x0204 asks for the third button of Yes and No, which has only two. The no-UI hook therefore
  // cannot supply an answer; it is notified of the text and of the problem, and the box is shown
  // for the timer to answer.
  EXPECT_EQ(Answered({IDNO}, [] { return KxMsgBox(nullptr, 0x0204, L"Which?"); }), IDNO);
  ASSERT_EQ(g_notified.size(), 2u);
  EXPECT_EQ(g_notified[0], L"Which?");
  EXPECT_EQ(g_notified[1], L"Invalid Message Box parameter...User intervention is needed!!!!");
  KxMsgBoxSetNoUIHook(nullptr);
}

TEST_F(MsgBox, CustomBoxesOfEverySetAnswerEachOfTheirButtons) {
  const struct {
    UINT set;
    std::vector<int> ids;
  } sets[] = {{0, {IDOK}},
              {1, {IDOK, IDCANCEL}},
              {2, {IDABORT, IDRETRY, IDIGNORE}},
              {3, {IDYES, IDNO, IDCANCEL}},
              {4, {IDYES, IDNO}},
              {5, {IDRETRY, IDCANCEL}},
              {10, {IDYES, KXID_YESTOALL, IDNO, IDCANCEL}},
              {11, {IDYES, IDNO, KXID_DELETE}},
              {12, {IDYES, IDNO, KXID_NOTOALL, IDCANCEL}},
              {13, {IDYES, KXID_YESTOALL, IDNO, KXID_NOTOALL, IDCANCEL}}};
  // The last button of every set, and every button of the largest set: each
  // box shows its own buttons and answers the one pressed.
  for (const auto& s : sets) {
    const bool all = s.set == 13;
    // Set 13 starts at its first button and the others at their last one, so 14 boxes are shown in
    // all.
    for (size_t i = all ? 0 : s.ids.size() - 1; i < s.ids.size(); ++i) {
      const int id = s.ids[i];
      EXPECT_EQ(Answered({id}, [&] { return KxMsgBox_Custom(nullptr, s.set | MB_ICONQUESTION, nullptr, L"Set %u", s.set); }), id)
          << s.set << " " << id;
      EXPECT_EQ(g_script.layoutFault, L"") << s.set;
    }
  }
}

// With OK alone, Escape answers IDOK, and with a Cancel button IDCANCEL. Sets 2 and 11 have no
// Cancel, so the first press leaves the box open and the second one ends it.
TEST_F(MsgBox, EscapeClosesOnlyClosableSets) {
  EXPECT_EQ(Answered({IDCANCEL}, [] { return KxMsgBox_Custom(nullptr, 0, nullptr, L"ok only"); }), IDOK);
  EXPECT_EQ(Answered({IDCANCEL}, [] { return KxMsgBox_Custom(nullptr, 3, nullptr, L"yes no cancel"); }), IDCANCEL);
  // Set 2 ignores Escape; the box stays until a button is pressed.
  EXPECT_EQ(Answered({IDCANCEL, IDRETRY}, [] { return KxMsgBox_Custom(nullptr, 2, nullptr, L"a r i"); }), IDRETRY);
  EXPECT_EQ(Answered({IDCANCEL, IDNO}, [] { return KxMsgBox_Custom(nullptr, 11, nullptr, L"yes no delete"); }),
            IDNO);
}

TEST_F(MsgBox, CheckBoxStateAndDetailsPane) {
  BOOL check = FALSE;
  EXPECT_EQ(Answered({300, IDYES},
                     [&] { return KxMsgBox_CustomEx(nullptr, 4 | KXMB_CHECKBOX, nullptr, nullptr, &check, L"Again?"); }),
            IDYES);
  EXPECT_TRUE(check);
  EXPECT_EQ(g_script.layoutFault, L"");
  // The box opens with the TRUE left by the one before, and one click turns it off. The state is
  // written back even though the answer is Cancel.
  EXPECT_EQ(Answered({300, IDCANCEL},
                     [&] { return KxMsgBox_CustomEx(nullptr, 1 | KXMB_CHECKBOX, nullptr, L"Never", &check, L"x"); }),
            IDCANCEL);
  EXPECT_FALSE(check);
  EXPECT_EQ(Answered({200, 0, IDOK},
                     [] { return KxMsgBox_Custom(nullptr, KXMB_DETAILS, L"line 1\r\nline 2", L"With details"); }),
            IDOK);
  EXPECT_GT(g_script.heightAfter, g_script.heightBefore);
  EXPECT_EQ(g_script.layoutFault, L"");
  EXPECT_EQ(g_script.detailsText, L"No &Details");
}

}  // namespace
