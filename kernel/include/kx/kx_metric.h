/* kx_metric.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_METRIC_H
#define KX_METRIC_H

#endif /* KX_METRIC_H */
