/* kx_types.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_TYPES_H
#define KX_TYPES_H

#endif /* KX_TYPES_H */
