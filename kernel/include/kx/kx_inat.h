/* kx_inat.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_INAT_H
#define KX_INAT_H

#endif /* KX_INAT_H */
