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

// Only for an engine that lacks some of the JSON functions: compiling it costs more than
// the rest of the engine's set-up.
constexpr const char* kJsonFallbacks = R"js(
if (typeof JSON != 'object' || JSON === null) JSON = {};

if (typeof Date.prototype.toJSON != 'function') {
  (function () {
    function two(n) { return n < 10 ? '0' + n : '' + n; }
    Date.prototype.toJSON = function () {
      if (!isFinite(this.valueOf())) return null;
      return this.getUTCFullYear() + '-' + two(this.getUTCMonth() + 1) + '-' +
          two(this.getUTCDate()) + 'T' + two(this.getUTCHours()) + ':' +
          two(this.getUTCMinutes()) + ':' + two(this.getUTCSeconds()) + 'Z';
    };
    String.prototype.toJSON = Number.prototype.toJSON = Boolean.prototype.toJSON =
        function () { return this.valueOf(); };
  })();
}

if (typeof JSON.stringify != 'function') {
  (function () {
    var special = /[\\"\u0000-\u001f\u007f-\u009f\u00ad\u0600-\u0604\u070f\u17b4\u17b5\u200c-\u200f\u2028-\u202f\u2060-\u206f\ufeff\ufff0-\uffff]/g;
    var escapes = { '\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r',
                    '"': '\\"', '\\': '\\\\' };
    function quote(s) {
      special.lastIndex = 0;
      return '"' + s.replace(special, function (c) {
        var escape = escapes[c];
        if (typeof escape == 'string') return escape;
        return '\\u' + ('0000' + c.charCodeAt(0).toString(16)).slice(-4);
      }) + '"';
    }
    function isArray(v) { return Object.prototype.toString.call(v) == '[object Array]'; }
    // The JSON text of holder[key], or undefined when the member is left out.
    function write(holder, key, replacer, gap, indent) {
      var value = holder[key];
      if (value && typeof value == 'object' && typeof value.toJSON == 'function') {
        value = value.toJSON(key);
      }
      if (typeof replacer == 'function') value = replacer.call(holder, key, value);
      if (typeof value == 'string') return quote(value);
      if (typeof value == 'number') return isFinite(value) ? String(value) : 'null';
      if (typeof value == 'boolean') return String(value);
      if (typeof value != 'object') return undefined;
      if (value === null) return 'null';
      var inner = indent + gap, parts = [], i, name, text;
      var open = gap ? '\n' + inner : '', join = gap ? ',\n' + inner : ',';
      var close = gap ? '\n' + indent : '';
      if (isArray(value)) {
        for (i = 0; i < value.length; i++) {
          text = write(value, i, replacer, gap, inner);
          parts.push(text === undefined ? 'null' : text);
        }
        return parts.length ? '[' + open + parts.join(join) + close + ']' : '[]';
      }
      function member(name) {
        var text = write(value, name, replacer, gap, inner);
        if (text !== undefined) parts.push(quote(name) + (gap ? ': ' : ':') + text);
      }
      if (isArray(replacer)) {
        for (i = 0; i < replacer.length; i++) {
          if (typeof replacer[i] == 'string') member(replacer[i]);
        }
      } else {
        for (name in value) {
          if (Object.prototype.hasOwnProperty.call(value, name)) member(name);
        }
      }
      return parts.length ? '{' + open + parts.join(join) + close + '}' : '{}';
    }
    JSON.stringify = function (value, replacer, space) {
      var gap = '';
      if (typeof space == 'number') {
        for (var i = 0; i < space && i < 10; i++) gap += ' ';
      } else if (typeof space == 'string') {
        gap = space.slice(0, 10);
      }
      if (replacer && typeof replacer != 'function' && !isArray(replacer)) {
        throw new Error('JSON.stringify');
      }
      return write({ '': value }, '', replacer, gap, '');
    };
  })();
}

if (typeof JSON.parse != 'function') {
  (function () {
    var stringToken = /^"(?:[^"\\\u0000-\u001f]|\\(?:["\\\/bfnrt]|u[0-9a-fA-F]{4}))*"/;
    var literalToken = /^(?:-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+\-]?[0-9]+)?|true|false|null)/;
    // Walks the grammar of one JSON text and raises the syntax error where it fails, so that
    // only a JSON text ever reaches eval.
    function check(text) {
      var at = 0;
      function fail() { throw new SyntaxError('JSON.parse'); }
      function space() {
        while (at < text.length && ' \t\n\r'.indexOf(text.charAt(at)) >= 0) at++;
      }
      function token(pattern) {
        var found = pattern.exec(text.slice(at));
        if (!found) fail();
        at += found[0].length;
      }
      function value() {
        space();
        var c = text.charAt(at), close;
        if (c == '{' || c == '[') {
          close = c == '{' ? '}' : ']';
          at++;
          space();
          if (text.charAt(at) == close) { at++; return; }
          for (;;) {
            if (close == '}') {
              space();
              token(stringToken);
              space();
              if (text.charAt(at++) != ':') fail();
            }
            value();
            space();
            c = text.charAt(at++);
            if (c == close) return;
            if (c != ',') fail();
          }
        }
        token(c == '"' ? stringToken : literalToken);
      }
      value();
      space();
      if (at != text.length) fail();
    }
    JSON.parse = function (text, reviver) {
      text = String(text);
      check(text);
      // Line and paragraph separators are valid in JSON strings but end a script line.
      var result = eval('(' + text.replace(/[\u2028\u2029]/g, function (c) {
        return '\\u' + c.charCodeAt(0).toString(16);
      }) + ')');
      if (typeof reviver != 'function') return result;
      function walk(holder, key) {
        var value = holder[key], name, revived;
        if (value && typeof value == 'object') {
          for (name in value) {
            if (Object.prototype.hasOwnProperty.call(value, name)) {
              revived = walk(value, name);
              if (revived === undefined) delete value[name]; else value[name] = revived;
            }
          }
        }
        return reviver.call(holder, key, value);
      }
      return walk({ '': result }, '');
    };
  })();
}

)js";

}  // namespace

bool installHelperScript(ScriptEngine& engine) {
  // Compiled once per process, loaded into every engine.
  static const std::string compiled = ScriptEngine::compile(kScript);
  bool installed = compiled.empty() ? engine.addCode(kScript) : engine.addCompiledCode(compiled);
  if (engine.evalBoolean(
          "typeof JSON != 'object' || JSON === null || typeof JSON.stringify != 'function' || "
          "typeof JSON.parse != 'function' || typeof Date.prototype.toJSON != 'function'")) {
    installed = engine.addCode(kJsonFallbacks) && installed;
  }
  return installed;
}

}  // namespace idr
