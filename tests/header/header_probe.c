/* Compiled as C (C99) and as C++ by both compilers at a high warning level,
 * with warnings as errors: the public header must compile cleanly for every
 * caller. Touches a type of each family so that nothing is skipped. */
#include "kx.h"

int KxHeaderProbe(void);
int KxHeaderProbe(void) {
  const LOGFLAGS flags = LOGFLAGS_ERROR | LOGFLAGS_TIME;
  return KxIsMatchWildCard(L"*", KxGetFileNamePtrW(L"a\\b")) + (flags > LOGFLAGS_TIME);
}
