// The device's rules that need no second process: the settings' limits,
// the channel names and pairs, and the workstation's command line.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "interface/channel_layout.h"
#include "device/panel_command_line.h"

namespace {

// Both limits are even (52 and 32), so an oversized count lands on the limit itself: 53 becomes
// 52. Below the limit an odd count loses one, 7 giving 6 and 1 giving 0, and negative counts end
// at 0.
TEST(DeviceSettings, CountsAreClampedThenRoundedDownToEven) {
  const struct {
    int32_t extra, mono, wantExtra, wantMono;
  } cases[] = {
      {2, 2, 2, 2},   {7, 5, 6, 4},     {-4, -1, 0, 0},  {100, 40, 52, 32}, {52, 32, 52, 32},
      {53, 33, 52, 32}, {1, 1, 0, 0},   {INT32_MIN, INT32_MAX, 0, 32},
  };
  for (const auto& c : cases) {
    kx::DeviceSettings s = kx::ClampDeviceSettings(c.extra, c.mono, 1);
    EXPECT_EQ(c.wantExtra, s.extraChannels) << c.extra;
    EXPECT_EQ(c.wantMono, s.extraMonoChannels) << c.mono;
  }
}

// With both counts at their limits the layout is 6 fixed channels, 52 stereo port channels and 32
// mono ports, 90 in all. Index 57 (6 + 51) is therefore the last stereo channel and 58 the first
// mono one.
TEST(DeviceSettings, ChannelNamesAndPairs) {
  const kx::DeviceSettings all = kx::ClampDeviceSettings(52, 32, 1);
  const struct {
    int k;
    const char* name;
  } names[] = {{0, "Master-L"},         {1, "Master-R"},        {2, "Rear-L"},      {3, "Rear-R"},
               {4, "Center"},           {5, "LFE"},             {6, "Stereo Port A-L"}, {7, "Stereo Port A-R"},
               {8, "Stereo Port B-L"},  {57, "Stereo Port Z-R"}, {58, "Mono Port 1"}, {89, "Mono Port 32"},
               {90, ""},                {-1, ""}};
  for (const auto& c : names) {
    char name[kChannelNameBytes];
    // The filler has no zero byte, so the rows for 90 and -1 pass only if an index outside the
    // layout still writes an empty string.
    memset(name, 0x7F, sizeof(name));
    kx::ChannelName(all, c.k, name);
    EXPECT_STREQ(c.name, name) << c.k;
  }
  static DeviceInfoRecord info;
  memset(&info, 0, sizeof(info));
  kx::FillChannelLayout(all, &info);
  EXPECT_EQ(90, info.channelCount);
  // Bits 0 and 1: the master pair alone is on by default.
  EXPECT_EQ(3u, info.defaultChannelBits[0]);
  // pairs 0 and 1, then 3 .. 28 for ports A .. Z; pair 2 (centre, LFE) clear
  EXPECT_EQ(0x1FFFFFFBu, info.stereoPairBits[0]);
  // Bit k covers channels 2k and 2k + 1, so the mono ports from channel 58 up would start at bit
  // 29; they set none, here or in the word before.
  EXPECT_EQ(0u, info.stereoPairBits[1]);
  EXPECT_EQ(512, info.libraryValue);
}

TEST(PanelCommandLine, ExecutableBesideTheDriversFolderOrTheModule) {
  const struct {
    const wchar_t* module;
    const wchar_t* want;  // empty: no command line
  } cases[] = {
      {L"X:\\Apps\\Tarn Pro 6.0\\Audio Hardware Drivers\\TarnReWire.dll",
       L"\"X:\\Apps\\Tarn Pro 6.0\\tarn60.exe\" -REWIREDEVICE"},
      {L"X:\\Apps\\Tarn\\TarnReWire.dll", L"\"X:\\Apps\\Tarn\\tarn60.exe\" -REWIREDEVICE"},
      // the first whole folder of that name counts
      {L"C:\\A\\Audio Hardware Drivers\\B\\Audio Hardware Drivers\\T.dll", L"\"C:\\A\\tarn60.exe\" -REWIREDEVICE"},
      // only a whole folder of that name counts
      {L"C:\\My Audio Hardware Drivers Old\\T.dll",
       L"\"C:\\My Audio Hardware Drivers Old\\tarn60.exe\" -REWIREDEVICE"},
      {L"C:\\Audio Hardware Drivers.dll", L"\"C:\\tarn60.exe\" -REWIREDEVICE"},
      {L"TarnReWire.dll", L""},
  };
  for (const auto& c : cases) {
    wchar_t out[kx::kCommandLineChars];
    bool ok = kx::BuildPanelCommandLine(c.module, out);
    // An empty expected string also stands for a false return. The buffer starts uninitialised, so
    // the comparison below needs a refusal to write the terminator too.
    EXPECT_EQ(c.want[0] != 0, ok);
    EXPECT_STREQ(c.want, out);
  }
}

TEST(PanelCommandLine, StaysEmptyWhenItWouldExceed260Characters) {
  // quote + folder + "tarn60.exe" + quote + " -REWIREDEVICE" = folder + 26
  for (size_t folderChars : {234u, 235u, 300u}) {
    // The 4 characters taken off are the drive prefix (3) and the closing backslash.
    std::wstring folder = L"C:\\" + std::wstring(folderChars - 4, L'a') + L"\\";
    ASSERT_EQ(folderChars, folder.size());
    std::wstring module = folder + L"TarnReWire.dll";
    // The 8 extra characters lie past the field and keep their filler unless the call overruns it.
    wchar_t out[kx::kCommandLineChars + 8];
    for (auto& ch : out) ch = L'#';
    bool ok = kx::BuildPanelCommandLine(module.c_str(), out);
    // 234 + 26 is exactly 260 and is accepted; 235 gives 261 and is refused.
    EXPECT_EQ(folderChars + 26 <= 260, ok) << folderChars;
    if (ok) {
      EXPECT_EQ(folderChars + 26, wcslen(out));
    } else {
      // A line that is too long is dropped whole, not cut short.
      EXPECT_EQ(0, out[0]);
    }
    EXPECT_EQ(L'#', out[kx::kCommandLineChars]);  // nothing written past the field
  }
}

}  // namespace
