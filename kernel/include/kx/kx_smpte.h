/* kx_smpte.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_SMPTE_H
#define KX_SMPTE_H

#endif /* KX_SMPTE_H */
