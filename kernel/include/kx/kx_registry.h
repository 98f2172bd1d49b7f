/* kx_registry.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_REGISTRY_H
#define KX_REGISTRY_H

#endif /* KX_REGISTRY_H */
