// The configuration page in a real parent window: the page provider, the
// property page's methods, and the dialog's edits into a real output device.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_dialog.h"
#include "driver/config_page.h"
#include "driver/cycle/driver_objects.h"
#include "kernel_start.h"
#include "kx.h"
#include "lang/lang_record.h"

namespace {

using rwdrv::ReWireOutputDevice;

// A page site that only counts its references.
class Site : public IPropertyPageSite {
 public:
  // Starts at zero, so after SetPageSite the count equals the references the page holds.
  // PageInfoIsCappedAndSizedFromTheDialog expects exactly 1.
  LONG refs = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPageSite)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
  // Reaching zero deletes nothing, because the site is a member of the fixture and lives as long
  // as the test.
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* lcid) override {
    *lcid = 1033;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }
};

// Gives each test a fresh device, a parent window and a page, and takes them apart again with the
// reference counts checked. The kernel and COM are started once for the whole suite, so a kernel
// language set by one test stays set for the next unless it is put back.
class ConfigPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kx::KernelStart(GetModuleHandleW(nullptr)));  // this program carries the module's resources
    CoInitialize(nullptr);
  }
  static void TearDownTestSuite() {
    CoUninitialize();
    kx::KernelStop();
  }
  // The device comes from the allocator with a count of zero, so the AddRef here makes it 1. While
  // a page holds the device the count is 2, and TearDown expects 1 again.
  void SetUp() override {
    device_ = rwdrv::OutputDevice_Allocate(nullptr);
    ASSERT_NE(device_, nullptr);
    device_->iface.vtbl->AddRef(&device_->iface);  // the test's own reference
    // Counts channels, while the dialog shows stereo ports: 4 channels appear as 2 ports. The mono
    // count below is shown as it is, and priority -15 is the last entry of the list.
    device_->extraChannels = 4;
    device_->extraMonoChannels = 2;
    device_->threadPriority = -15;
    // Visible because the tests move the keyboard focus among the dialog's fields, and because
    // IsWindowVisible reports a child of a hidden parent as hidden whatever its own state is.
    parent_ = CreateWindowExW(0, L"STATIC", L"Workstation", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 50, 50,
                              600, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    ASSERT_EQ(rwdrv::PropertyPage_Create(IID_IPropertyPage, reinterpret_cast<void**>(&page_)), S_OK);
  }
  // The order matters: Deactivate may still write a pending edit to the device, so it comes before
  // SetObjects lets the device go. With the site dropped as well, the page's last Release must
  // return 0.
  void TearDown() override {
    if (page_) {
      page_->Deactivate();
      page_->SetObjects(0, nullptr);
      page_->SetPageSite(nullptr);
      EXPECT_EQ(page_->Release(), 0u);
    }
    DestroyWindow(parent_);
    EXPECT_EQ(device_->refs, 1);  // the page gave back its reference
    device_->iface.vtbl->Release(&device_->iface);
  }
  // The device is a C-style object with an explicit function table. The cast relies on that table
  // beginning with the three IUnknown methods in COM order.
  IUnknown* DeviceUnknown() { return reinterpret_cast<IUnknown*>(&device_->iface); }
  // Takes the page through the sequence of a property sheet: site, objects, then the window. It
  // can be called again after Deactivate, since SetObjects gives back the old device before taking
  // the new one.
  HWND Activate() {
    EXPECT_EQ(page_->SetPageSite(&site_), S_OK);
    IUnknown* objects[] = {DeviceUnknown()};
    EXPECT_EQ(page_->SetObjects(1, objects), S_OK);
    RECT r = {10, 10, 10 + 400, 10 + 200};
    EXPECT_EQ(page_->Activate(parent_, &r, FALSE), S_OK);
    // #32770 is the system's window class for dialogs. The search returns the first such child of
    // the parent, so an earlier dialog must be gone before Activate is called again.
    HWND dialog = FindWindowExW(parent_, nullptr, L"#32770", nullptr);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  // Returns at most 255 characters. The zeroed buffer makes a missing control read as an empty
  // string.
  std::wstring Text(HWND dialog, int id) {
    wchar_t buf[256] = {};
    GetDlgItemTextW(dialog, id, buf, 256);
    return buf;
  }
  ReWireOutputDevice* device_ = nullptr;
  HWND parent_ = nullptr;
  IPropertyPage* page_ = nullptr;
  Site site_;
};

TEST_F(ConfigPage, TypingAndLeavingTheFieldsClampsAndStoresTheCounts) {
  HWND dialog = Activate();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, IDC_STEREO_PORTS), L"2");
  EXPECT_EQ(Text(dialog, IDC_MONO_PORTS), L"2");
  // The rows build on each other, as the device and fields keep their values between them. Stereo
  // input is clamped to 0..26 and stored doubled: 27 becomes 26 ports, or 52 channels. Text that
  // is no number brings back the last value, 12. Mono input is rounded up to even and limited to
  // 32: 5 gives 6, and both 31 and 33 give 32.
  const struct {
    int field;
    const wchar_t* typed;
    const wchar_t* shown;
    uint32_t stereo, mono;  // the device's ExtraChannels and ExtraMonoChannels afterwards
  } cases[] = {
      {IDC_STEREO_PORTS, L"27", L"26", 52, 2},  {IDC_STEREO_PORTS, L"-3", L"0", 0, 2},
      {IDC_STEREO_PORTS, L"12", L"12", 24, 2},  {IDC_STEREO_PORTS, L"abc", L"12", 24, 2},
      {IDC_MONO_PORTS, L"5", L"6", 24, 6},      {IDC_MONO_PORTS, L"33", L"32", 24, 32},
      {IDC_MONO_PORTS, L"31", L"32", 24, 32},   {IDC_MONO_PORTS, L"0", L"0", 24, 0},
  };
  for (const auto& c : cases) {
    HWND edit = GetDlgItem(dialog, c.field);
    SetFocus(edit);
    // The value is stored when the focus leaves the field, so the field must really have the focus
    // first. Otherwise the move below would trigger nothing.
    ASSERT_EQ(GetFocus(), edit);
    SetWindowTextW(edit, c.typed);
    SetFocus(GetDlgItem(dialog, IDC_PRIORITY));  // the focus moves on
    EXPECT_EQ(Text(dialog, c.field), c.shown) << c.typed;
    EXPECT_EQ(device_->extraChannels, c.stereo) << c.typed;
    EXPECT_EQ(device_->extraMonoChannels, c.mono) << c.typed;
  }
  EXPECT_EQ(device_->stereoPairs, 0u);  // the layout changes only through the settings
}

// Enter in a field presses the sheet's OK: Apply and Deactivate come while
// the field still has the focus, and its edit must not be lost.
TEST_F(ConfigPage, ApplyAndDeactivateTakeTheEditStillInTheField) {
  HWND dialog = Activate();
  ASSERT_NE(dialog, nullptr);
  HWND stereo = GetDlgItem(dialog, IDC_STEREO_PORTS);
  SetFocus(stereo);
  ASSERT_EQ(GetFocus(), stereo);
  SetWindowTextW(stereo, L"27");
  // No focus change has happened since the text was set, so Apply itself has to read the field.
  page_->Apply();
  EXPECT_EQ(device_->extraChannels, 52u) << "clamped to 26 stereo ports";
  EXPECT_EQ(Text(dialog, IDC_STEREO_PORTS), L"26");
  EXPECT_EQ(GetFocus(), stereo) << "the focus stays where it was";

  SetWindowTextW(stereo, L"3");
  HWND mono = GetDlgItem(dialog, IDC_MONO_PORTS);
  SetFocus(mono);  // leaving the stereo field stores 3
  SetWindowTextW(mono, L"5");
  // At this point the 3 is already stored as 6 channels, and the mono field still holds an unsaved
  // 5. Deactivate must store it before it destroys the window.
  ASSERT_EQ(page_->Deactivate(), S_OK);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(device_->extraChannels, 6u);
  EXPECT_EQ(device_->extraMonoChannels, 6u) << "rounded up to even";

  // The sheet's own apply notification takes the pending edit the same way.
  dialog = Activate();
  ASSERT_NE(dialog, nullptr);
  mono = GetDlgItem(dialog, IDC_MONO_PORTS);
  SetFocus(mono);
  SetWindowTextW(mono, L"40");
  // A hand-made notification in the form a property sheet sends. Only the code tells the dialog
  // procedure that this is an apply.
  NMHDR n = {dialog, 0, UINT(PSN_APPLY)};
  SendMessageW(dialog, WM_NOTIFY, 0, LPARAM(&n));
  EXPECT_EQ(device_->extraMonoChannels, 32u);
  SetWindowTextW(mono, L"");
  ASSERT_EQ(page_->Apply(), S_FALSE);
  EXPECT_EQ(device_->extraMonoChannels, 32u) << "an empty field changes nothing";
}

TEST_F(ConfigPage, PriorityListOpensOnTheDevicesValueAndStoresTheChoice) {
  HWND dialog = Activate();
  HWND list = GetDlgItem(dialog, IDC_PRIORITY);
  ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 6);
  EXPECT_EQ(Text(dialog, IDC_PRIORITY), L"Idle");
  // The thread priorities in list order, from time critical down to idle. The device's -15 is
  // therefore entry 6, as checked above.
  const int values[] = {15, 2, 1, 0, -1, -2, -15};
  for (int i = 0; i < 7; ++i) {
    SendMessageW(list, CB_SETCURSEL, i, 0);
    // CB_SETCURSEL does not send CBN_SELCHANGE to the parent, so the test sends the notification
    // that a user's choice would cause.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PRIORITY, CBN_SELCHANGE), LPARAM(list));
    EXPECT_EQ(device_->threadPriority, values[i]) << i;
  }
}

TEST_F(ConfigPage, AnUnknownPriorityOpensOnTheFirstEntry) {
  // 7 is not among the list's values. It has to be set before Activate, because the dialog picks
  // its selection while opening.
  device_->threadPriority = 7;
  HWND dialog = Activate();
  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_PRIORITY, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Text(dialog, IDC_PRIORITY), L"Time Critical");
}

TEST_F(ConfigPage, PageInfoIsCappedAndSizedFromTheDialog) {
  ASSERT_EQ(page_->SetPageSite(&site_), S_OK);
  EXPECT_EQ(site_.refs, 1);
  PROPPAGEINFO info = {};
  // Larger than the structure, so the page must lower it to the size it really fills. With 32-bit
  // pointers that is 4 + 4 + 8 + 4 + 4 + 4 = 28 bytes.
  info.cb = 40;
  ASSERT_EQ(page_->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.cb, 28u);
  ASSERT_NE(info.pszTitle, nullptr);
  EXPECT_STREQ(info.pszTitle, L"ReWire Driver");
  // The caller owns the title string. Each successful GetPageInfo allocates a new one, so the
  // second call below needs its own free.
  CoTaskMemFree(info.pszTitle);
  // Opens the same template in the kernel's language without a page behind it, to measure the
  // outer window size that GetPageInfo should report.
  HWND probe = KxCreateDialogParam(kx::KernelLang(), MAKEINTRESOURCEW(IDD_REWIRE_CONFIG), GetDesktopWindow(),
                                   rwdrv::ConfigDialogProc, 0);
  ASSERT_NE(probe, nullptr);
  RECT r;
  GetWindowRect(probe, &r);
  DestroyWindow(probe);
  EXPECT_EQ(info.size.cx, r.right - r.left);
  EXPECT_EQ(info.size.cy, r.bottom - r.top);
  EXPECT_EQ(info.pszDocString, nullptr);
  EXPECT_EQ(info.pszHelpFile, nullptr);
  EXPECT_EQ(info.dwHelpContext, 0u);
  EXPECT_EQ(page_->GetPageInfo(nullptr), E_POINTER);
  // A caller with a smaller structure keeps its own size: 20 is below 28 and comes back unchanged.
  info.cb = 20;
  ASSERT_EQ(page_->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.cb, 20u);
  CoTaskMemFree(info.pszTitle);
}

TEST_F(ConfigPage, ObjectsAreTakenOneAtATime) {
  IUnknown* objects[] = {DeviceUnknown(), DeviceUnknown()};
  ASSERT_EQ(page_->SetObjects(1, objects), S_OK);
  EXPECT_EQ(device_->refs, 2);
  // The count is checked before anything is released, so a refused call leaves the page with the
  // device it had.
  EXPECT_EQ(page_->SetObjects(2, objects), E_UNEXPECTED);
  EXPECT_EQ(device_->refs, 2);  // the device taken before is still held
  EXPECT_EQ(page_->SetObjects(1, objects), S_OK);
  EXPECT_EQ(device_->refs, 2);  // the old reference was given back first
  EXPECT_EQ(page_->SetObjects(0, nullptr), S_OK);
  EXPECT_EQ(device_->refs, 1);
  EXPECT_EQ(page_->SetObjects(0, nullptr), S_OK);
}

TEST_F(ConfigPage, MethodsWithoutEffectAndArgumentChecks) {
  EXPECT_EQ(page_->IsPageDirty(), S_FALSE);
  EXPECT_EQ(page_->Apply(), S_FALSE);
  EXPECT_EQ(page_->Help(L"x"), E_NOTIMPL);
  EXPECT_EQ(page_->TranslateAccelerator(nullptr), S_FALSE);
  // The missing rectangle is refused even though the page has neither a site nor a device yet.
  EXPECT_EQ(page_->Activate(parent_, nullptr, FALSE), E_POINTER);
  void* other = nullptr;
  EXPECT_EQ(page_->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(rwdrv::PropertyPage_Create(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

TEST_F(ConfigPage, DialogMessagesWithTheDevice) {
  HWND dialog = Activate();
  ASSERT_NE(dialog, nullptr);
  NMHDR n = {dialog, 0, UINT(PSN_APPLY)};
  // Plants a value the handler would not leave by chance, so the 0 read afterwards proves that the
  // notification was answered. Zero tells the sheet that the apply succeeded.
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 99);
  SendMessageW(dialog, WM_NOTIFY, 0, LPARAM(&n));
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_MSGRESULT), 0);
  // Context help without a help file shows nothing and keeps the page alive.
  HELPINFO help = {sizeof(HELPINFO), HELPINFO_WINDOW, IDC_STEREO_PORTS, GetDlgItem(dialog, IDC_STEREO_PORTS), 0, {0, 0}};
  SendMessageW(dialog, WM_HELP, 0, LPARAM(&help));
  EXPECT_TRUE(IsWindow(dialog));
  RECT moved = {20, 30, 420, 230};
  EXPECT_EQ(page_->Move(&moved), S_OK);
  RECT r;
  GetWindowRect(dialog, &r);
  // GetWindowRect gives screen coordinates, while Move takes them relative to the parent. Mapping
  // two points converts both corners of the rectangle.
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(page_->Show(SW_HIDE), S_OK);
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_EQ(page_->Deactivate(), S_OK);
  EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(ConfigPage, TheDialogFollowsTheKernelLanguage) {
  // English comes last so that the kernel language is back at 1033 for the tests that follow.
  const struct {
    LCID lcid;
    const wchar_t* label;
  } cases[] = {{1031, L"&Anzahl zusätzlicher Stereo-Ports: (Max. 26)"},
               {1041, L"追加ステレオ ポート数(&N): (最大 26)"},
               {1033, L"&Number of extra stereo ports: (Max 26)"}};
  HWND dialog = nullptr;
  for (const auto& c : cases) {
    ASSERT_TRUE(KxLang_UpdateKernelLCID(kx::KernelLang(), c.lcid, FALSE));
    // An open dialog keeps the texts it was created with, so the page is closed and opened again
    // after each language change.
    page_->Deactivate();
    dialog = Activate();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, IDC_STEREO_PORTS_LABEL), c.label) << c.lcid;
  }
}

// Every label of the page in every language, measured with the font its
// control draws with: the whole text fits the control, and (for Japanese)
// every character has a glyph in that font.
struct Label {
  int id;
  std::wstring text;
  HWND control;
};

// Collects the static controls among the dialog's direct children. They come in window order,
// which follows the template, and the Japanese test relies on this when it expects the stereo
// label at index 0.
std::vector<Label> LabelsOf(HWND dialog) {
  std::vector<Label> labels;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[32] = {}, text[512] = {};
    GetClassNameW(c, cls, 32);
    if (lstrcmpiW(cls, L"Static") != 0) continue;
    GetWindowTextW(c, text, 512);
    labels.push_back({GetDlgCtrlID(c), text, c});
  }
  return labels;
}

TEST_F(ConfigPage, EveryLabelFitsItsControlInEveryLanguage) {
  for (LCID lcid : {1033u, 1031u, 1041u}) {
    ASSERT_TRUE(KxLang_UpdateKernelLCID(kx::KernelLang(), lcid, FALSE));
    page_->Deactivate();
    HWND dialog = Activate();
    ASSERT_NE(dialog, nullptr);
    const std::vector<Label> labels = LabelsOf(dialog);
    EXPECT_EQ(labels.size(), 4u) << lcid;
    for (const Label& l : labels) {
      RECT client;
      GetClientRect(l.control, &client);
      HDC dc = GetDC(l.control);
      // A fresh device context carries the system font, so the control's own font must be selected
      // or the measurement would be of the wrong text size.
      HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(l.control, WM_GETFONT, 0, 0)));
      // The width is fixed to the control's and the height left open. DT_CALCRECT with word
      // breaking then grows the bottom for each extra line, and widens the right edge only if a
      // single word is too long. The two checks below catch both cases.
      RECT need = {0, 0, client.right, 0};
      DrawTextW(dc, l.text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_LEFT);
      SelectObject(dc, old);
      ReleaseDC(l.control, dc);
      EXPECT_LE(need.right, client.right) << lcid << " label " << l.id;
      EXPECT_LE(need.bottom, client.bottom) << lcid << " label " << l.id << " needs " << need.bottom
                                            << " pixels, has " << client.bottom;
    }
  }
  ASSERT_TRUE(KxLang_UpdateKernelLCID(kx::KernelLang(), 1033, FALSE));
}

TEST_F(ConfigPage, EveryJapaneseCharacterHasAGlyphInItsControlsFont) {
  ASSERT_TRUE(KxLang_UpdateKernelLCID(kx::KernelLang(), 1041, FALSE));
  page_->Deactivate();
  HWND dialog = Activate();
  ASSERT_NE(dialog, nullptr);
  std::vector<Label> labels = LabelsOf(dialog);
  // The edit fields and the priority list are not static controls, so their current texts are
  // added by hand.
  for (int id : {IDC_STEREO_PORTS, IDC_MONO_PORTS, IDC_PRIORITY}) {
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    labels.push_back({id, text, GetDlgItem(dialog, id)});
  }
  // Confirms that the Japanese dialog is open. English text would find its glyphs in almost any
  // font and prove nothing.
  ASSERT_EQ(labels[0].text, L"追加ステレオ ポート数(&N): (最大 26)");
  for (const Label& l : labels) {
    HDC dc = GetDC(l.control);
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(l.control, WM_GETFONT, 0, 0)));
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    std::vector<WORD> glyphs(l.text.size() + 1);
    // The flag makes a character without a glyph come back as 0xFFFF instead of the font's default
    // glyph, which is what the loop below looks for.
    ASSERT_NE(GetGlyphIndicesW(dc, l.text.c_str(), int(l.text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS),
              GDI_ERROR);
    SelectObject(dc, old);
    ReleaseDC(l.control, dc);
    for (size_t i = 0; i < l.text.size(); ++i)
      EXPECT_NE(glyphs[i], 0xFFFF) << "control " << l.id << ": U+" << std::hex << unsigned(l.text[i])
                                   << " has no glyph in " << std::wstring(face).c_str();
  }
  ASSERT_TRUE(KxLang_UpdateKernelLCID(kx::KernelLang(), 1033, FALSE));
}

TEST(PageProvider, GivesOnePageIdWhileItHasADevice) {
  ReWireOutputDevice* d = rwdrv::OutputDevice_Allocate(nullptr);
  ASSERT_NE(d, nullptr);
  d->iface.vtbl->AddRef(&d->iface);
  // The device hands this object out when asked for ISpecifyPropertyPages, so the provider has to
  // be in place before the query below.
  d->pageProvider = rwdrv::PageProvider_Create(d);
  ASSERT_NE(d->pageProvider, nullptr);
  ISpecifyPropertyPages* pages = nullptr;
  ASSERT_EQ(d->iface.vtbl->QueryInterface(&d->iface, IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)),
            S_OK);
  ASSERT_NE(pages, nullptr);
  CAUUID ids = {};
  ASSERT_EQ(pages->GetPages(&ids), S_OK);
  EXPECT_EQ(ids.cElems, 1u);
  ASSERT_NE(ids.pElems, nullptr);
  // The single id is GUID_NULL, which names no registered class. The page itself is obtained
  // through the device's CreatePropertyPage, as shown below.
  EXPECT_TRUE(IsEqualGUID(ids.pElems[0], GUID_NULL));
  CoTaskMemFree(ids.pElems);
  EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(pages->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // COM identity: asking for IUnknown has to lead to the same object.
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(pages));
  unknown->Release();
  // The device creates pages through its own table.
  IPropertyPage* page = nullptr;
  ASSERT_EQ(d->iface.vtbl->CreatePropertyPage(&d->iface, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
  EXPECT_EQ(page->Release(), 0u);
  // Once the device is gone, a provider still held answers E_UNEXPECTED.
  d->iface.vtbl->Release(&d->iface);
  // The array was freed above, so the stale pointer is cleared before the structure is used again.
  ids = {};
  EXPECT_EQ(pages->GetPages(&ids), E_UNEXPECTED);
  EXPECT_EQ(pages->Release(), 0u);
}

}  // namespace
