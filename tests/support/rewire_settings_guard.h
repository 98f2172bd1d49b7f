// Saves the device's registry settings (HKLM\SOFTWARE\Propellerhead
// Software\ReWire\Tarn Pro 6.0), clears them for the test, and puts back
// exactly what was there when it goes out of scope: values, and the keys
// themselves when they did not exist before. Use with LOCKS rewire_registry.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace kxtest {

// Takes a snapshot of four named values under the device's key in its constructor and deletes
// them, so a test starts without them and can write its own through Set, SetNumber and Clear. The
// destructor replays the snapshot over whatever the test left behind. Both key handles stay open
// in between, and three flags record which keys have to go again at the end.
class ReWireSettingsGuard {
 public:
  ReWireSettingsGuard() {
    HKEY maker = nullptr;
    // Probed before anything is created, because RegCreateKeyExW also makes missing parent keys
    // and its disposition tells only about the last key in the path.
    createdMaker_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMakerKey, 0, KEY_READ, &maker) != ERROR_SUCCESS;
    if (maker) RegCloseKey(maker);
    DWORD disposition = 0;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kReWireKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &rewire_, &disposition);
    createdReWire_ = disposition == REG_CREATED_NEW_KEY;
    RegCreateKeyExW(rewire_, kDeviceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &device_, &disposition);
    createdDevice_ = disposition == REG_CREATED_NEW_KEY;
    for (const wchar_t* name : kValues) {
      Saved s{name, false, 0, {}};
      DWORD size = 0;
      // The first query gets only type and size, so data can be sized before the second one fills
      // it. An empty value still counts as present.
      if (RegQueryValueExW(device_, name, nullptr, &s.type, nullptr, &size) == ERROR_SUCCESS) {
        s.data.resize(size);
        s.present = RegQueryValueExW(device_, name, nullptr, &s.type, s.data.data(), &size) == ERROR_SUCCESS;
      }
      saved_.push_back(s);
      RegDeleteValueW(device_, name);
    }
  }
  ~ReWireSettingsGuard() {
    for (const Saved& s : saved_) {
      if (s.present)
        RegSetValueExW(device_, s.name.c_str(), 0, s.type, s.data.data(), DWORD(s.data.size()));
      else
        RegDeleteValueW(device_, s.name.c_str());
    }
    RegCloseKey(device_);
    // Deleted from the innermost key outwards, since RegDeleteKeyW refuses a key that still has
    // subkeys.
    if (createdDevice_) RegDeleteKeyW(rewire_, kDeviceKey);
    RegCloseKey(rewire_);
    if (createdReWire_) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kReWireKey);
    if (createdMaker_) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kMakerKey);
  }
  ReWireSettingsGuard(const ReWireSettingsGuard&) = delete;
  ReWireSettingsGuard& operator=(const ReWireSettingsGuard&) = delete;

  void Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    // The size is in bytes, so string data must count its terminating null.
    RegSetValueExW(device_, name, 0, type, static_cast<const BYTE*>(data), size);
  }
  void SetNumber(const wchar_t* name, DWORD value) { Set(name, REG_DWORD, &value, sizeof(value)); }
  void Clear(const wchar_t* name) { RegDeleteValueW(device_, name); }

 private:
  static constexpr const wchar_t* kMakerKey = L"SOFTWARE\\Propellerhead Software";
  static constexpr const wchar_t* kReWireKey = L"SOFTWARE\\Propellerhead Software\\ReWire";
  static constexpr const wchar_t* kDeviceKey = L"Tarn Pro 6.0";
  // Only these names are cleared and restored.
  static constexpr const wchar_t* kValues[4] = {L"ExtraChannels", L"ExtraMonoChannels", L"AllowStartUp",
                                                L"Device Path"};
  struct Saved {
    std::wstring name;
    bool present;
    DWORD type;
    std::vector<BYTE> data;
  };
  HKEY rewire_ = nullptr, device_ = nullptr;
  bool createdMaker_ = false, createdReWire_ = false, createdDevice_ = false;
  std::vector<Saved> saved_;
};

}  // namespace kxtest
