#pragma once

#include <algorithm>

namespace idr::offline {

// The activation of the recogniser's nets, x * relu6(x + 3) / 6, as the fused layers apply it
// inside their loops: inline, so that those loops stay vectorised.
inline float hardSwish(float v) {
  return v * std::min(std::max(v + 3.f, 0.f), 6.f) * (1.f / 6.f);
}

}  // namespace idr::offline
