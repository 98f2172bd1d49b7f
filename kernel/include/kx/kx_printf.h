/* kx_printf.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_PRINTF_H
#define KX_PRINTF_H

#endif /* KX_PRINTF_H */
