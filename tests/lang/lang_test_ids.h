/* Ids of the test resources: one string block (60000-60015) and a few others. */
#ifndef LANG_TEST_IDS_H
#define LANG_TEST_IDS_H
#define IDS_TEST_BOTH      60000 /* in the base module and the language module */
#define IDS_TEST_THIRTY    60001 /* 30 characters */
#define IDS_TEST_BASE_ONLY 60002 /* an empty entry in the language module's block */
#define IDS_TEST_MARKER    60003 /* begins with the marker */
#define IDS_TEST_TAB       60004 /* holds a tab */
#define IDS_TEST_MISSING   60005 /* nowhere */
#define IDR_TEST_BASE_DATA 1     /* custom resource, base module only */
#define IDR_TEST_BOTH_DATA 2     /* custom resource in both modules */
#define IDM_TEST_MENU      100
#define IDD_TEST_DIALOG    200
#define IDV_TEST_VERSION   1
#endif
