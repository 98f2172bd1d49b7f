// rwmixer: a small ReWire mixer. Loads the device through the library
// stand-in, opens it, prints what it offers, can launch its panel, drives
// audio cycles with a transport, writes what it receives to a WAV file and
// prints a summary.
//
//   rwmixer [--device PATH] [--rate HZ] [--frames N] [--cycles N]
//           [--realtime] [--launch] [--wait-panel SECONDS] [--tempo BPM]
//           [--play | --stop] [--position TICKS] [--channels LIST]
//           [--wav FILE] [--info]
//
// The device is found through "Device Path" under the ReWire key
// (device "Tarn Pro 6.0"), else --device, else
// "<this folder>\Audio Hardware Drivers\TarnReWire.dll".
// Exit code: 0 success, 1 bad arguments, 2 device not loaded or not opened.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rewire_api.h"
#include "mixer_parts.h"

namespace {

using namespace rwmixer;

void Usage() {
  fwprintf(stderr,
           L"usage: rwmixer [--device PATH] [--rate HZ] [--frames N] [--cycles N] [--realtime]\n"
           L"               [--launch] [--wait-panel SECONDS] [--tempo BPM] [--play|--stop]\n"
           L"               [--position TICKS] [--channels 0,1,...] [--wav FILE] [--info]\n");
}

bool ParseOptions(int argc, wchar_t** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    auto next = [&](const wchar_t** value) {
      if (i + 1 >= argc) return false;
      *value = argv[++i];
      return true;
    };
    const wchar_t* v = nullptr;
    if (a == L"--device" && next(&v)) o->device = v;
    else if (a == L"--rate" && next(&v)) o->rate = _wtoi(v);
    else if (a == L"--frames" && next(&v)) o->frames = _wtoi(v);
    else if (a == L"--cycles" && next(&v)) o->cycles = _wtoi(v);
    else if (a == L"--realtime") o->realtime = true;
    else if (a == L"--launch") o->launch = true;
    else if (a == L"--wait-panel" && next(&v)) o->waitPanelSeconds = _wtoi(v);
    else if (a == L"--tempo" && next(&v)) o->tempoBpm = _wtof(v);
    else if (a == L"--play") o->play = true;
    else if (a == L"--stop") o->play = false;
    else if (a == L"--position" && next(&v)) o->startPosition = _wtoi(v);
    else if (a == L"--wav" && next(&v)) o->wav = v;
    else if (a == L"--info") o->infoOnly = true;
    else if (a == L"--channels" && next(&v)) {
      o->channels.clear();
      for (const wchar_t* p = v; *p;) {
        o->channels.push_back(_wtoi(p));
        while (*p && *p != L',') ++p;
        if (*p == L',') ++p;
      }
    } else {
      return false;
    }
  }
  if (o->rate <= 0 || o->frames <= 0 || o->frames > 65536 || o->cycles < 0 || o->tempoBpm <= 0) return false;
  for (int k : o->channels)
    if (k < 0 || k >= kMaxChannels) return false;
  return true;
}

std::wstring FindDevice(const Options& o) {
  if (!o.device.empty()) return o.device;
  wchar_t path[MAX_PATH + 1];
  if (RWXFindDeviceImp(L"Tarn Pro 6.0", path, MAX_PATH + 1) == RW_OK) return path;
  wchar_t exe[MAX_PATH + 1];
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
  std::wstring folder(exe, n);
  folder.erase(folder.find_last_of(L'\\') + 1);
  return folder + L"Audio Hardware Drivers\\TarnReWire.dll";
}

void PrintDevice(RWXDevice& dev) {
  int32_t version = 0;
  char name[64] = {};
  dev.getDeviceNameAndVersion(&version, name);
  static DeviceInfoRecord info;
  memset(&info, 0, sizeof(info));
  info.size = sizeof(info);
  dev.getDeviceInfo(&info);
  printf("device: %s\nversion: %d.%d.%d\nchannels: %d\n", name, version / 1000000, version / 1000 % 1000,
         version % 1000, info.channelCount);
  for (int k = 0; k < info.channelCount && k < kMaxChannels; ++k) {
    const bool stereo = TestBit(info.stereoPairBits, k / 2);
    printf("  %2d  %-31s%s%s\n", k, info.channelNames[k], TestBit(info.defaultChannelBits, k) ? "  default" : "",
           stereo ? (k % 2 ? "  stereo R" : "  stereo L") : "");
  }
  fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    Usage();
    return 1;
  }
  RWXMixerStartImp();
  RWXDevice dev;
  const std::wstring path = FindDevice(o);
  int32_t r = RWXLoadDeviceImp(path.c_str(), &dev);
  if (r != RW_OK) {
    fwprintf(stderr, L"rwmixer: cannot load %ls (ReWire result %d)\n", path.c_str(), r);
    RWXMixerStopImp();
    return 2;
  }
  PrintDevice(dev);
  int exitCode = 0;
  if (!o.infoOnly) {
    DeviceOpenRecord open = {16, {12, o.rate, o.frames}};
    r = dev.openDevice(&open);
    if (r != RW_OK) {
      fprintf(stderr, "rwmixer: open failed (ReWire result %d)\n", r);
      exitCode = 2;
    } else {
      printf("opened: %d Hz, %d frames\n", o.rate, o.frames);
      Session session(dev, o);
      exitCode = session.Run();
      dev.closeDevice();
    }
  }
  RWXUnloadDeviceImp(&dev);
  RWXMixerStopImp();
  return exitCode;
}
