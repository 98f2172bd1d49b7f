/* kx_sysinfo.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_SYSINFO_H
#define KX_SYSINFO_H

#endif /* KX_SYSINFO_H */
