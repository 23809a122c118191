#pragma once

namespace idr {

class ScriptEngine;

// Gives an engine the script every document engine holds: get__nodeValue, get__count,
// get__name_All and get__extend, which the JsonObject statements call, the JSON functions
// where the engine lacks them, and the toJSONString and parseJSON methods of every object.
bool installHelperScript(ScriptEngine& engine);

}  // namespace idr
