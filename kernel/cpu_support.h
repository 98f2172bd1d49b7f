// Forwards to sysinfo/cpu_support.h while the module folder still includes it by its
// bare name.
#pragma once
#include "sysinfo/cpu_support.h"
