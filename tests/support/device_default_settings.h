// A test environment for programs that call the device role in their own
// process: the device reads its settings once per process, so the settings
// are cleared before the first call (which reads them now) and restored
// after the last test. Register once per program with
// ::testing::AddGlobalTestEnvironment(new kxtest::DeviceDefaultSettings).
#pragma once
#include <gtest/gtest.h>

#include "device/device_role.h"
#include "rewire_settings_guard.h"

namespace kxtest {

class DeviceDefaultSettings : public ::testing::Environment {
 public:
  void SetUp() override {
    guard_ = new ReWireSettingsGuard;
    static DeviceInfoRecord info;
    info.size = sizeof(info);
    RWDEFGetDeviceInfo(&info);  // the device reads its settings now, once
  }
  void TearDown() override { delete guard_; }

 private:
  ReWireSettingsGuard* guard_ = nullptr;
};

}  // namespace kxtest
