// Forwards to inat/kernel_start.h while the module folder still includes it by its
// bare name.
#pragma once
#include "inat/kernel_start.h"
