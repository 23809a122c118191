/*
 * Installs the helper functions into an engine. They are compiled once per process into a
 * function-local static and loaded from that bytecode; if compiling yields nothing, the source is
 * added instead. get__nodeValue pushes into a global str_all that it never declares, so a caller
 * must create that array before calling it. The toJSONString and parseJSON methods are added only
 * when the engine lacks toJSONString. These methods are placed on Object.prototype, so they are
 * visible to every object's for-in loop. This is why get__name_All skips function members and why
 * get__extend leaves function members as they are.
 */
#include "json/helper_script.h"

#include <string>

#include "json/script_engine.h"

namespace idr {

namespace {

// Plain ES3 so that it runs on any engine. The type tags of Object.prototype.toString tell
// arrays from objects where typeof cannot.
constexpr const char* kScript = R"js(
function get__nodeValue(str_json, recursion) {
  for (var key in str_json) {
    var value = str_json[key];
    var tag = Object.prototype.toString.call(value);
    if (tag == '[object Object]' || tag == '[object Array]') {
      if (recursion) get__nodeValue(value, recursion);
    } else if (tag == '[object String]' || tag == '[object Number]' || tag == '[object Boolean]') {
      str_all.push(value);
    }
  }
  return str_all;
}

function get__count(c) {
  return Object.prototype.toString.call(c) == '[object Array]' ? c.length : 0;
}

function get__name_All(a) {
  if (Object.prototype.toString.call(a) != '[object Object]') return '';
  var names = [];
  for (var key in a) {
    if (typeof a[key] != 'function') names.push(key);
  }
  return names.join('\r\n');
}

// Merges source into target in place and returns target. An array target gets source's items
// appended. Otherwise each member of source goes by the kind of target's member of that name:
// an object (null among them) is merged into, a function stays, anything else takes source's
// value. A source without members of its own (a number, null) changes nothing; merging into a
// null member raises an error, and what was merged before it stays merged.
function get__extend(target, source) {
  if (Object.prototype.toString.call(target) == '[object Array]') {
    for (var i = 0; i < source.length; i++) target.push(source[i]);
    return target;
  }
  for (var key in source) {
    var kind = typeof target[key];
    if (kind == 'object') {
      target[key] = get__extend(target[key], source[key]);
    } else if (kind != 'function') {
      target[key] = source[key];
    }
  }
  return target;
}

if (typeof Object.prototype.toJSONString != 'function') {
  Object.prototype.toJSONString = function (filter) { return JSON.stringify(this, filter); };
  Object.prototype.parseJSON = function (filter) { return JSON.parse(this, filter); };
}
)js";

}  // namespace

// The static's initialisation runs once, even with threads, by the language's rule for
// function-local statics. Its result is what every later call loads.
bool installHelperScript(ScriptEngine& engine) {
  // Compiled once per process, loaded into every engine.
  static const std::string compiled = ScriptEngine::compile(kScript);
  // Returns whether the engine accepted the code, whichever of the two ways was used.
  return compiled.empty() ? engine.addCode(kScript) : engine.addCompiledCode(compiled);
}

}  // namespace idr
