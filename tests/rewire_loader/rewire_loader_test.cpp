// The module's loader of the ReWire library: the error mapping, the version
// check, the entry points and the reference count shared by both sides.
// Built three times: beside no other library (the stand-in is found on the
// path), and in folders whose "ReWireDebug.dll" lacks an entry point or has
// the wrong major version (FAKE_EXPECT says what the device side gives).
#include <windows.h>
#include <gtest/gtest.h>

#include "library/rewire_library.h"
#include "test_paths.h"

namespace {

#ifndef FAKE_EXPECT

TEST(ReWireLoader, LoadErrorsMapToReWireResults) {
  const struct {
    DWORD error;
    int32_t result;
  } cases[] = {
      {ERROR_NOT_ENOUGH_MEMORY, RW_ERR_NO_MEMORY},       {ERROR_OUTOFMEMORY, RW_ERR_NO_MEMORY},
      {ERROR_TOO_MANY_OPEN_FILES, RW_ERR_NO_MEMORY},     {ERROR_BAD_FORMAT, RW_ERR_LIBRARY_BAD_FORMAT},
      {30, RW_ERR_LIBRARY_BAD_FORMAT},                   {31, RW_ERR_LIBRARY_BAD_FORMAT},
      {1157, RW_ERR_LIBRARY_FILE_MISSING},               {ERROR_MOD_NOT_FOUND, RW_ERR_LIBRARY_NOT_FOUND},
      {ERROR_FILE_NOT_FOUND, RW_ERR_LIBRARY_NOT_FOUND},  {ERROR_ACCESS_DENIED, RW_ERR_LIBRARY_NOT_FOUND},
      {0, RW_ERR_LIBRARY_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, kx::MapReWireLoadError(c.error)) << c.error;
}

TEST(ReWireLoader, ReadsTheMajorFileVersion) {
  HMODULE library = LoadLibraryW(L"ReWire.dll");
  ASSERT_NE(nullptr, library);
  EXPECT_EQ(1u, kx::ModuleMajorFileVersion(library));
  FreeLibrary(library);
  HMODULE module = LoadLibraryW(kxtest::ModulePath().c_str());
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(6u, kx::ModuleMajorFileVersion(module));
  FreeLibrary(module);
  EXPECT_EQ(0u, kx::ModuleMajorFileVersion(GetModuleHandleW(nullptr)));  // no version resource
}

TEST(ReWireLoader, BothSidesShareOneCountedLibrary) {
  const kx::ReWireDeviceSide* device = nullptr;
  const kx::ReWirePanelSide* panel = nullptr;
  EXPECT_EQ(RW_ERR_NOT_OPEN, kx::CloseReWireDeviceSide());
  ASSERT_EQ(RW_OK, kx::OpenReWireDeviceSide(&device));
  ASSERT_NE(nullptr, device);
  EXPECT_NE(nullptr, device->comRead);
  EXPECT_NE(nullptr, device->comBytesAvailable);  // resolved when present
  EXPECT_EQ(RW_ERR_ALREADY_OPEN, kx::OpenReWireDeviceSide(&device));
  ASSERT_EQ(RW_OK, kx::OpenReWirePanelSide(&panel));
  ASSERT_NE(nullptr, panel);
  EXPECT_NE(nullptr, panel->unregisterDevice);
  HMODULE library = kx::ReWireLibraryModule();
  EXPECT_EQ(GetModuleHandleW(L"ReWire.dll"), library);
  EXPECT_EQ(RW_OK, kx::CloseReWireDeviceSide());
  EXPECT_EQ(library, kx::ReWireLibraryModule());  // the panel side still holds it
  EXPECT_EQ(RW_OK, kx::CloseReWirePanelSide());
  EXPECT_EQ(nullptr, kx::ReWireLibraryModule());
  EXPECT_EQ(nullptr, GetModuleHandleW(L"ReWire.dll"));  // freed at zero
  EXPECT_EQ(RW_ERR_NOT_OPEN, kx::CloseReWirePanelSide());
}

TEST(ReWireLoader, AFailedOpenCallForgetsTheSideAndCountsDown) {
  // The process opened the device side itself: the loader's open call gets 6.
  HMODULE library = LoadLibraryW(L"ReWire.dll");
  ASSERT_NE(nullptr, library);
  auto open = reinterpret_cast<int32_t(__stdcall*)(int32_t)>(GetProcAddress(library, "RWDOpenImp"));
  auto close = reinterpret_cast<int32_t(__stdcall*)()>(GetProcAddress(library, "RWDCloseImp"));
  ASSERT_EQ(RW_OK, open(kReWireInterfaceVersion));
  const kx::ReWireDeviceSide* device = nullptr;
  EXPECT_EQ(RW_ERR_ALREADY_OPEN, kx::OpenReWireDeviceSide(&device));
  EXPECT_EQ(nullptr, kx::ReWireLibraryModule());
  EXPECT_EQ(RW_ERR_NOT_OPEN, kx::CloseReWireDeviceSide());
  EXPECT_EQ(RW_OK, close());
  ASSERT_EQ(RW_OK, kx::OpenReWireDeviceSide(&device));
  EXPECT_EQ(RW_OK, kx::CloseReWireDeviceSide());
  FreeLibrary(library);
}

#else

TEST(ReWireLoader, TheDebugLibraryComesFirstAndIsChecked) {
  const kx::ReWireDeviceSide* device = nullptr;
  EXPECT_EQ(FAKE_EXPECT, kx::OpenReWireDeviceSide(&device));
  EXPECT_EQ(nullptr, kx::ReWireLibraryModule());
  EXPECT_EQ(nullptr, GetModuleHandleW(L"ReWireDebug.dll"));  // not kept after the failure
  EXPECT_EQ(nullptr, GetModuleHandleW(L"ReWire.dll"));       // and the other was not tried
  EXPECT_EQ(RW_ERR_NOT_OPEN, kx::CloseReWireDeviceSide());
}

#endif

}  // namespace
