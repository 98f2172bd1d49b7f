// The module instance, kept from kernel start to kernel stop.
#include "support/module_instance.h"

namespace kx {
namespace {

HINSTANCE g_module = nullptr;

}  // namespace

HINSTANCE ModuleInstance() { return g_module; }

void SetModuleInstance(HINSTANCE module) { g_module = module; }

}  // namespace kx
