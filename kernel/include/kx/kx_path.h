/* kx_path.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_PATH_H
#define KX_PATH_H

#endif /* KX_PATH_H */
