#pragma once

#include <vector>

#include "text/text.h"
#include "workflow/run_options.h"

namespace idr {

// The identity-card pictures among a run's rows, top row first, each file once however often
// it is listed (a folder listed twice, or reached through a link): a person is one file, not
// one row, so no folder is compared with itself.
std::vector<Text> distinctCards(const std::vector<Text>& rows, const RunOptions& options);

}  // namespace idr
