/* kx_driver.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_DRIVER_H
#define KX_DRIVER_H

#endif /* KX_DRIVER_H */
