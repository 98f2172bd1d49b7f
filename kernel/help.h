// Forwards to help/help.h while the module folder still includes it by its
// bare name.
#pragma once
#include "help/help.h"
