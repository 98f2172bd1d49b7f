// Resource ids of the driver's configuration page (dialog 1368).
#pragma once

#define IDD_REWIRE_CONFIG 1368
#define IDC_STEREO_PORTS_LABEL 1253
#define IDC_STEREO_PORTS 1251
#define IDC_MONO_PORTS_LABEL 1254
#define IDC_MONO_PORTS 1255
#define IDC_PRIORITY_LABEL 1003
#define IDC_PRIORITY 1007
#define IDS_CONFIG_PAGE_TITLE 1517
