/* kx_error.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_ERROR_H
#define KX_ERROR_H

#endif /* KX_ERROR_H */
