// String ids of the kernel's number, time and time-code texts.
#pragma once

#define IDS_KX_DISK_SPACE_NONE 48345        // "-- Megabytes"
#define IDS_KX_DISK_SPACE 48346             // "$.1z Megabytes"
#define IDS_KX_LABEL_ERROR 48377            // "Err."
#define IDS_KX_LABEL_MINUS_INFINITY 48378   // "-Inf."
#define IDS_KX_SMPTE_LABEL 48379            // "hr%smn%ssc%sfr"
#define IDS_KX_SMPTE_LABEL_FULL 48380       // "hours%sminutes%sseconds%sframes"
#define IDS_KX_MUSICTIME_LABEL 48381        // "ms%sbt%stk"
#define IDS_KX_MUSICTIME_LABEL_FULL 48382   // "measures%sbeats%sticks"
