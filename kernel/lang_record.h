// Forwards to lang/lang_record.h while the module folder still includes it by its
// bare name.
#pragma once
#include "lang/lang_record.h"
