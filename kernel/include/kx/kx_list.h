/* kx_list.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_LIST_H
#define KX_LIST_H

#endif /* KX_LIST_H */
