/* kx_colour.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_COLOUR_H
#define KX_COLOUR_H

#endif /* KX_COLOUR_H */
