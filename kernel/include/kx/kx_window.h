/* kx_window.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_WINDOW_H
#define KX_WINDOW_H

#endif /* KX_WINDOW_H */
