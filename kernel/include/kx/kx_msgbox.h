/* kx_msgbox.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_MSGBOX_H
#define KX_MSGBOX_H

#endif /* KX_MSGBOX_H */
