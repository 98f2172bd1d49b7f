// Build paths for tests, as Wine sees them (drive Z: is the Linux root).
#pragma once
#include <string>

namespace kxtest {

inline std::wstring OutDir() { return KX_TEST_OUT_DIR; }          // out/
inline std::wstring DriverDir() { return KX_TEST_DRIVER_DIR; }    // out/Audio Hardware Drivers
inline std::wstring ModulePath() { return DriverDir() + L"\\TarnReWire.dll"; }
inline std::wstring TestBinDir() { return KX_TEST_BIN_DIR; }
inline std::wstring SourceDir() { return KX_TEST_SOURCE_DIR; }
inline std::wstring BuildDir() { return KX_TEST_BUILD_DIR; }

}  // namespace kxtest
