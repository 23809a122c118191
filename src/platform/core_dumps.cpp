#include "platform/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace idr {

bool disableCoreDumps() {
  // The limit stops the kernel writing a core file; not being dumpable also stops a core
  // handler (systemd-coredump, apport) that ignores the limit, and other processes of the same
  // user attaching to read memory.
  const rlimit none{0, 0};
  const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
  const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return noCore && notDumpable;
}

}  // namespace idr
