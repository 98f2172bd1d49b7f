/* kx_audio.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_AUDIO_H
#define KX_AUDIO_H

#endif /* KX_AUDIO_H */
