/* kx_help.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_HELP_H
#define KX_HELP_H

#endif /* KX_HELP_H */
