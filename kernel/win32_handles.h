// Forwards to support/win32_handles.h while the module folder still includes it by its
// bare name.
#pragma once
#include "support/win32_handles.h"
