#pragma once

#include "text/text.h"

namespace idr {

// The script every document engine is given before the document: get__nodeValue, get__count,
// get__name_All and get__extend, which the JsonObject statements call, and the JSON functions
// an engine may lack.
const Text& jsonHelperScript();

}  // namespace idr
