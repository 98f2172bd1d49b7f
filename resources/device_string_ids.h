/* String ids of the device and driver roles in the module's string table.
 * Object names (the shared block, the two events, the port signature) and
 * the names used in registry paths read the same in every language. */
#ifndef DEVICE_STRING_IDS_H
#define DEVICE_STRING_IDS_H

#define IDS_DRIVER_PAGE_TITLE      1517 /* configuration page title */
#define IDS_DRIVER_CLASS_NAME      1526 /* driver class; part of its registry path */
#define IDS_DEVICE_DRIVER_NAME     1527 /* output device; part of its registry path */
#define IDS_SHARED_BLOCK_NAME      1528 /* named shared memory block */
#define IDS_DEVICE_EVENT_NAME      1529 /* event the driver sets for the device */
#define IDS_DRIVER_EVENT_NAME      1530 /* event the device sets for the driver */
#define IDS_DEVICE_NAME            1531 /* ReWire device name and registry sub-key */
#define IDS_PORT_SIGNATURE         1532 /* message port signature, four characters */
#define IDS_PRIORITY_TIME_CRITICAL 1533
#define IDS_PRIORITY_HIGHEST       1534
#define IDS_PRIORITY_ABOVE_NORMAL  1535
#define IDS_PRIORITY_NORMAL        1536
#define IDS_PRIORITY_BELOW_NORMAL  1537
#define IDS_PRIORITY_LOWEST        1538
#define IDS_PRIORITY_IDLE          1539

#endif /* DEVICE_STRING_IDS_H */
