/* kx_debug.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_DEBUG_H
#define KX_DEBUG_H

#endif /* KX_DEBUG_H */
