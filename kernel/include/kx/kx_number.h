/* kx_number.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_NUMBER_H
#define KX_NUMBER_H

#endif /* KX_NUMBER_H */
