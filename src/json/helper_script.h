#pragma once

namespace idr {

class ScriptEngine;

// Gives an engine the script every document engine holds: get__nodeValue, get__count,
// get__name_All and get__extend, which the JsonObject statements call, and the toJSONString and
// parseJSON methods of every object (over the engine's own JSON functions).
bool installHelperScript(ScriptEngine& engine);

}  // namespace idr
