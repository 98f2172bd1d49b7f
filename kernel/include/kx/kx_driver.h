/* kx_driver.h - part of kx.h; include kx.h, not this file.
 *
 * Entry of the host audio driver: the workstation loads the module from its
 * audio-driver folder and creates the driver class through this factory.
 */
#ifndef KX_DRIVER_H
#define KX_DRIVER_H

/* Creates the driver class and returns its IKxAudioDriverClass interface
 * (the first reference) in *out. 0 on success; any other status is a failure
 * with *out null, among them 1 (S_FALSE) when no ReWire mixer runs. The
 * second argument is ignored. */
KX_EXTERN_C HRESULT KXAPI KxAudioDriver_CreateDriverClass(void** out, DWORD reserved);
/* Switches the module's texts to the language of lcid and, for a language
 * other than English, rebuilds both help paths (the shared help folder
 * first). Always 0. */
KX_EXTERN_C HRESULT KXAPI KxAudioDriver_TranslateDriver(LCID lcid);

#endif /* KX_DRIVER_H */
