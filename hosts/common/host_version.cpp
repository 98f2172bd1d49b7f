// The hosts' -version: the one unit that reads the build's identity, so that
// a new commit or build number rebuilds nothing else of them.
#include <cstdio>

#include "build_identity.h"
#include "host_cli.h"

namespace hosts {

void PrintVersion(const wchar_t* program) {
  wprintf(L"%ls %hs\n", program, KX_VERSION_TEXT);
  fflush(stdout);
}

}  // namespace hosts
