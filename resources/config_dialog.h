// Resource ids of the driver's configuration page (dialog 1368); its title
// is IDS_DRIVER_PAGE_TITLE (device_string_ids.h).
#pragma once

#define IDD_REWIRE_CONFIG 1368
#define IDC_STEREO_PORTS_LABEL 1253
#define IDC_STEREO_PORTS 1251
#define IDC_MONO_PORTS_LABEL 1254
#define IDC_MONO_PORTS 1255
#define IDC_PRIORITY_LABEL 1003
#define IDC_PRIORITY 1007
