/* kx_lang.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_LANG_H
#define KX_LANG_H

#endif /* KX_LANG_H */
