/* kx_timetext.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_TIMETEXT_H
#define KX_TIMETEXT_H

#endif /* KX_TIMETEXT_H */
