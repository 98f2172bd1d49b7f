// Settings of the host audio driver and its registration entry.
#include "driver/driver_settings.h"

#include <cwchar>

#include "device_string_ids.h"
#include "interface/channel_layout.h"
#include "kx.h"
#include "support/module_instance.h"
#include "support/win32_handles.h"

namespace rwdrv {

namespace {

constexpr const wchar_t* kReWireKey = L"SOFTWARE\\Propellerhead Software\\ReWire";
constexpr const wchar_t* kClassKeyFormat = L"%s\\Classes\\%s";
constexpr const wchar_t* kDeviceKeyFormat = L"%s\\%s";
constexpr const wchar_t* kAudioHardware = L"Audio Hardware";

bool OpenKey(HKEY parent, const wchar_t* path, REGSAM access, kx::UniqueRegKey* key) {
  return RegOpenKeyExW(parent, path, 0, access, key->put()) == ERROR_SUCCESS;
}

// Owner of a metrics handle.
class Metric {
 public:
  ~Metric() {
    if (m_) KxMetric_Close(m_);
  }
  HRESULT OpenSubKey(tKXMETRIC* parent, const wchar_t* path) { return KxMetric_OpenSubKey(&m_, parent, path); }
  tKXMETRIC* get() const { return m_; }

 private:
  tKXMETRIC* m_ = nullptr;
};

// Path of the class key; false when it does not fit (it is refused, not cut).
bool ClassKeyPath(const ReWireDriverClass* cls, wchar_t* out) {
  const int n = _snwprintf(out, kNameChars, kClassKeyFormat, kAudioHardware, cls->name);
  return n >= 0 && n < kNameChars;
}

bool DeviceKeyPath(const wchar_t* classPath, const ReWireOutputDevice* d, wchar_t* out) {
  const int n = _snwprintf(out, kNameChars, kDeviceKeyFormat, classPath, d->name);
  return n >= 0 && n < kNameChars;
}

void LoadDevice(ReWireOutputDevice* d, tKXMETRIC* key) {
  if (KxGetMetricBool(key, kMetricHostPpq, TRUE))
    SetBits(&d->state, DEV_HOST_PPQ);
  else
    ClearBits(&d->state, DEV_HOST_PPQ);
  d->threadPriority = kDefaultPriority;
  if (KxDoesMetricExist(key, kMetricPriority, REG_DWORD) == 0) {
    const int32_t p = KxGetMetric(key, kMetricPriority);
    if (IsKnownPriority(p)) d->threadPriority = p;
  }
  const ChannelLayout layout = ReadChannelLayout();
  d->extraChannels = layout.extraChannels;
  d->extraMonoChannels = layout.extraMonoChannels;
  d->stereoPairs = StereoPairsOf(d->extraChannels, d->extraMonoChannels);
}

// Returns 0, or KX_S_NO_CONTROL when the layout had no key to go to.
HRESULT SaveDevice(const ReWireOutputDevice* d, tKXMETRIC* key) {
  KxSetMetric(key, kMetricHostPpq, HasBits(&d->state, DEV_HOST_PPQ) ? -1 : 0);
  KxSetMetric(key, kMetricPriority, IsKnownPriority(d->threadPriority) ? d->threadPriority : kDefaultPriority);
  return WriteChannelLayout(d->extraChannels, d->extraMonoChannels);
}

// Opens the class key under the class's settings root, then each device's key
// beneath it, and hands every device that has one to op(device, key), whose
// status becomes the result. A device whose key path does not fit fails the
// walk but not the devices after it; the result is the last device's status.
template <class Op>
HRESULT ForEachDeviceKey(ReWireDriverClass* cls, Op op) {
  wchar_t classPath[kNameChars], devicePath[kNameChars];
  if (!ClassKeyPath(cls, classPath)) return E_FAIL;
  Metric classKey;
  HRESULT st = classKey.OpenSubKey(static_cast<tKXMETRIC*>(cls->settingsRoot), classPath);
  if (st < 0) return st;
  for (int32_t i = 0; i < ObjectList_Count(cls->devices); ++i) {
    auto* d = static_cast<ReWireOutputDevice*>(ObjectList_At(cls->devices, i));
    if (!d) continue;
    if (!DeviceKeyPath(classPath, d, devicePath)) {
      st = E_FAIL;
      continue;
    }
    Metric deviceKey;
    st = deviceKey.OpenSubKey(static_cast<tKXMETRIC*>(cls->settingsRoot), devicePath);
    if (st == 0) st = op(d, deviceKey.get());
  }
  return st;
}

}  // namespace

const PriorityChoice kPriorityTable[7] = {
    {15, IDS_PRIORITY_TIME_CRITICAL}, {2, IDS_PRIORITY_HIGHEST},  {1, IDS_PRIORITY_ABOVE_NORMAL},
    {0, IDS_PRIORITY_NORMAL},          {-1, IDS_PRIORITY_BELOW_NORMAL}, {-2, IDS_PRIORITY_LOWEST},
    {-15, IDS_PRIORITY_IDLE},
};

bool IsKnownPriority(int32_t priority) {
  for (const auto& c : kPriorityTable)
    if (c.priority == priority) return true;
  return false;
}

uint32_t StereoPairsOf(uint32_t extraChannels, uint32_t extraMonoChannels) {
  return (extraChannels + extraMonoChannels + 6) / 2;
}

ChannelLayout ReadChannelLayout() {
  // The device role's own reading, so both sides count the same channels
  // whatever type or size the values have.
  const kx::DeviceSettings s = kx::ReadDeviceSettings();
  return ChannelLayout{static_cast<uint32_t>(s.extraChannels), static_cast<uint32_t>(s.extraMonoChannels),
                       static_cast<uint32_t>(s.allowStartUp)};
}

HRESULT WriteChannelLayout(uint32_t extraChannels, uint32_t extraMonoChannels) {
  kx::UniqueRegKey rewire, product;
  if (!OpenKey(HKEY_LOCAL_MACHINE, kReWireKey, KEY_READ, &rewire) ||
      !OpenKey(rewire.get(), DriverText(IDS_DEVICE_NAME), KEY_SET_VALUE, &product))
    return KX_S_NO_CONTROL;
  const DWORD e = extraChannels, m = extraMonoChannels;
  RegSetValueExW(product.get(), L"ExtraChannels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&e), sizeof e);
  RegSetValueExW(product.get(), L"ExtraMonoChannels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m), sizeof m);
  return 0;
}

int32_t WriteRegistrationEntry(int32_t(__stdcall* unregisterDevice)(const char*)) {
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(kx::ModuleInstance(), path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return 1;
  kx::UniqueRegKey rewire, product;
  if (!OpenKey(HKEY_LOCAL_MACHINE, kReWireKey, KEY_CREATE_SUB_KEY, &rewire) ||
      RegCreateKeyExW(rewire.get(), DriverText(IDS_DEVICE_NAME), 0, nullptr, 0, KEY_WRITE, nullptr, product.put(),
                      nullptr) != ERROR_SUCCESS)
    return 1;
  RegSetValueExW(product.get(), L"Device Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                 (n + 1) * sizeof(wchar_t));
  char ansi[MAX_PATH * 2 + 1];
  if (unregisterDevice &&
      WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, nullptr, nullptr) > 0)
    unregisterDevice(ansi);
  return 0;
}

HRESULT DriverSettings_Load(ReWireDriverClass* cls, void* settingsRoot) {
  cls->settingsRoot = settingsRoot;
  return ForEachDeviceKey(cls, [](ReWireOutputDevice* d, tKXMETRIC* key) {
    LoadDevice(d, key);
    return HRESULT(0);
  });
}

HRESULT DriverSettings_Save(ReWireDriverClass* cls) { return ForEachDeviceKey(cls, SaveDevice); }

}  // namespace rwdrv
