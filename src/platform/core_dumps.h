#pragma once

namespace idr {

// Keeps this process from leaving a memory image behind when it crashes: the image would hold
// the secret key, tokens and the ID data of the cards in hand, readable long after the run.
// Called first thing by both programs; true when the system took both steps.
bool disableCoreDumps();

}  // namespace idr
