// Runs the device role in a process of its own, so that it reads the
// registry settings afresh (the device reads them once per process).
//   device_probe info <module> <out file>
//     writes the DeviceInfoRecord, then the 64-byte name and the version.
//   device_probe launch <module>
//     opens the device and launches the panel twice; the exit code adds
//     1 for each "tarn60.exe" this process started, 16 when the panel
//     connected, 32 when quitting it ended it with its quit code (15).
#include <windows.h>
#include <string.h>

#include <vector>

#include "child_process.h"
#include "rewire_api.h"

namespace {

int Launch(RWXDevice& dev) {
  DeviceOpenRecord open = {16, {12, 44100, 256}};
  if (dev.openDevice(&open) != RW_OK) return 200;
  dev.launchPanelApp();
  dev.launchPanelApp();
  std::vector<DWORD> children = kxtest::Children(GetCurrentProcessId(), L"tarn60.exe");
  int result = int(children.size());
  if (children.size() == 1) {
    HANDLE panel = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, children[0]);
    // Safety bound only: a started panel connects as soon as it runs.
    kxtest::WaitUntil([&] { return dev.isPanelAppLaunched() != 0; }, kxtest::kPeerWaitMs, 50);
    if (dev.isPanelAppLaunched()) result += 16;
    static float buffer[2][256];
    CycleInputRecord in = {};
    in.size = sizeof(in);
    in.requestedBits[0] = 3;
    in.buffers[0] = buffer[0];
    in.buffers[1] = buffer[1];
    in.framesToRender = 256;
    MixerEvent events[4];
    CycleOutputRecord out = {};
    // Cycles until the panel streams (its stream start comes in a cycle's drain).
    kxtest::WaitUntil(
        [&] {
          out = CycleOutputRecord{56, {20, 24, 0, 4, events}, {}};
          dev.driveAudio(&in, &out);
          return (out.servedBits[0] & 3) != 0;
        },
        kxtest::kPeerWaitMs, 1);
    if (dev.quitPanelApp() == RW_OK) {
      dev.driveAudio(&in, &out);  // the panel reads the quit request at this wake-up
      DWORD code = 0;
      if (panel && WaitForSingleObject(panel, kxtest::kPeerWaitMs) == WAIT_OBJECT_0 && GetExitCodeProcess(panel, &code) &&
          code == 15)
        result += 32;
    }
    if (panel) CloseHandle(panel);
  }
  dev.closeDevice();
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 201;
  RWXDevice dev;
  if (RWXLoadDeviceImp(argv[2], &dev) != RW_OK) return 202;
  int result = 203;
  if (!wcscmp(argv[1], L"info") && argc == 4) {
    static DeviceInfoRecord info;
    memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    char name[64];
    memset(name, 0x55, sizeof(name));
    int32_t version = 0;
    dev.getDeviceInfo(&info);
    dev.getDeviceNameAndVersion(&version, name);
    HANDLE f = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, &info, sizeof(info), &written, nullptr) &&
              WriteFile(f, name, sizeof(name), &written, nullptr) &&
              WriteFile(f, &version, sizeof(version), &written, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    result = ok ? 0 : 204;
  } else if (!wcscmp(argv[1], L"launch")) {
    result = Launch(dev);
  }
  RWXUnloadDeviceImp(&dev);
  return result;
}
