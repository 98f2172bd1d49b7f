/* kx_timer.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_TIMER_H
#define KX_TIMER_H

#endif /* KX_TIMER_H */
