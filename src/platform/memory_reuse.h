#pragma once

namespace idr {

// Asks the C library to keep memory a read has freed for the next read instead of handing it
// back to the system at once. Each card passes through buffers of a few hundred kilobytes; given
// back and taken again, every page of them costs a fault, which on a virtual machine cost more
// than encoding the picture. Called once at start by both programs.
void keepFreedMemoryForReuse();

}  // namespace idr
