#include "platform/core_dumps.h"

#include <windows.h>

namespace idr {

bool disableCoreDumps() {
  // No crash dialog that offers to send the process's memory to Windows Error Reporting. A dump
  // an administrator asked for through LocalDumps is the machine owner's choice and stays.
  // SetErrorMode answers with the mode it replaced, so the other flags are kept.
  const UINT previous = ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
  ::SetErrorMode(previous | SEM_NOGPFAULTERRORBOX);
  return true;
}

}  // namespace idr
