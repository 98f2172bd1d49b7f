/* The checks of the client built for the platform compiler's ABI. */
#ifndef MSVC_CLIENT_H
#define MSVC_CLIENT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Prints "ok" or "FAILED" and the check's name; counts failures. */
void ClientCheck(int ok, const char* what);
/* CLog through the platform compiler's C++ ABI (client_log.cpp). */
void ClientCheckLog(const wchar_t* logFile);

#ifdef __cplusplus
}
#endif

#endif
