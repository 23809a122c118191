#include "json/json_object.h"

#include <charconv>
#include <limits>

#include "json/helper_script.h"
#include "json/script_engine.h"

namespace idr {

namespace {

// Turns the backslash marker (U+2400) back into a backslash. In the script the quotes hold
// two backslash characters, a string of one backslash.
const Text kMarkerToBackslash = ".replace(str_reg, '\\\\')";

// "[2020年7月20日20时0分0秒]" in code page 936: joins leaf values in the engine and splits them
// here.
const Text kLeafSeparator =
    "[2020\xC4\xEA"
    "7\xD4\xC2"
    "20\xC8\xD5"
    "20\xCA\xB1"
    "0\xB7\xD6"
    "0\xC3\xEB]";

std::int32_t toInt32(double value) {
  const long long n = truncateToInteger(value);
  if (n > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (n < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(n);
}

// The number the way "%.13g" writes it, but never with a locale's decimal comma.
Text numberText(double number) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 13);
  return Text(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// A string value between single quotes, nothing escaped.
Text quotedUnlessJson(const Text& value, bool valueIsJson) {
  return valueIsJson ? value : concat({"'", value, "'"});
}

// Whether a valid JSON text would be an object or an array. For such a text, running
// "var da = eval(text)" or "var da = text" as script gives the value the JSON decoder gives,
// and the decoder is many times faster than the script lexer on a reply of a few kilobytes.
// A "__proto__" key takes the script way: under the newer literal rule an object literal sets
// the prototype with it, where the decoder makes a member.
bool isJsonContainer(const Text& text) {
  const std::string_view s = text.view();
  const auto first = s.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (s[first] == '{' || s[first] == '[') &&
         s.find("__proto__") == std::string_view::npos;
}

}  // namespace

JsonObject::JsonObject() : JsonObject(kDefaultMemoryLimit) {
}

JsonObject::JsonObject(std::size_t engineMemoryLimit)
    : variableName("da"), memoryLimit(engineMemoryLimit) {
  initEngine();
}

JsonObject::~JsonObject() = default;

JsonObject JsonObject::copy() const {
  return *this;
}

void JsonObject::initEngine() {
  scriptEngine = ScriptEngine::create(memoryLimit);
  if (!scriptEngine) return;
  installHelperScript(*scriptEngine);
  scriptEngine->run(concat({"var ", variableName,
                            " = {}, str_Code = String.fromCharCode(9216), "
                            "str_reg = new RegExp(str_Code, 'g')"}));
  freshEngineCalls = scriptEngine->callsRun();
  freshEngineMaker = &typeid(*this);
}

bool JsonObject::holdsFreshEngine() const {
  // Nothing has run since initEngine and nobody else holds it: indistinguishable from the new
  // engine a parse would make, and a heap's creation is the dearest step of a parse. That holds
  // only if the initEngine a parse would call is the one that made it.
  return scriptEngine && scriptEngine.use_count() == 1 &&
         scriptEngine->callsRun() == freshEngineCalls && freshEngineMaker != nullptr &&
         *freshEngineMaker == typeid(*this);
}

bool JsonObject::parse(const Text& text, bool asIs, ScriptErrorInfo* errorInfo) {
  // A new engine for every parse: nothing of an earlier document or of a copy's changes
  // survives. An object without an engine does not get one.
  if (scriptEngine && !holdsFreshEngine()) {
    scriptEngine.reset();
    initEngine();
  }
  if (!scriptEngine) return false;
  scriptEngine->run(concat({"var ", variableName, " = null"}));
  if (isJsonContainer(text) && scriptEngine->assignJsonValue(variableName, text)) {
    // Same value as the statements below give, without the script lexer.
  } else if (asIs) {
    scriptEngine->addCode(concat({"var ", variableName, " = ", text}));
  } else {
    scriptEngine->addCode(concat({"var ", variableName, " = eval(", text, ")"}));
  }
  if (errorInfo != nullptr) *errorInfo = scriptEngine->lastError();
  return evalBoolean(variableName + " != null");
}

bool JsonObject::clear() {
  return evalBoolean(variableName + " = {}");
}

Text JsonObject::toText() {
  return evalText(concat({"JSON.stringify(", variableName, ")", kMarkerToBackslash}));
}

bool JsonObject::setValue(const Text& path, const Text& value, bool valueIsJson) {
  Text target = path;
  const bool present = resolvePath(target);
  if (valueIsJson) {
    const Text merged = value.empty() ? Text("{}") : value;
    const Text tag = evalText(concat({"Object.prototype.toString.call(", target, ")"}));
    if (present && tag == "[object Object]") {
      return evalBoolean(concat({target, " = get__extend(", target, ", ", merged, ")"}));
    }
    return evalBoolean(concat({target, " = eval(", value, ")"}));
  }
  // Character-wise replacing: the second byte of a two-byte character is never a backslash.
  const Text escaped = value.replaced("\\", "\\\\")
                           .replaced("'", "\\'")
                           .replaced("\"", "\\\"")
                           .replaced("\r", "\\r")
                           .replaced("\n", "\\n");
  // Stored with the marker in place of each backslash; reading turns it back.
  return evalBoolean(concat({target, " = '", escaped, "'.replace(/\\\\/g, str_Code)"}));
}

bool JsonObject::assignJson(const Text& path, const Text& value) {
  return evalBoolean(concat({completedPath(path), " = eval(", value, ")"}));
}

bool JsonObject::resolvePath(Text& path) {
  if (path.startsWith(variableName) && evalBoolean(path + " != null")) return true;
  if (path.empty()) {
    path = variableName;
  } else if (path.startsWith("[")) {
    path = variableName + path;
  } else {
    path = concat({variableName, ".", path});
  }
  return evalBoolean(path + " != null");
}

bool JsonObject::exists(const Text& path) {
  Text target = path;
  return resolvePath(target);
}

std::int32_t JsonObject::valueType(const Text& path) {
  const Text target = completedPath(path);
  if (evalBoolean(target + " == null")) return 0;
  const Text tag = evalText(concat({"Object.prototype.toString.call(", target, ")"}));
  if (tag == "[object String]") return 6;
  if (tag == "[object Array]") return 5;
  if (tag == "[object Object]") return 4;
  if (tag == "[object Number]") return 2;
  if (tag == "[object Boolean]") return 1;
  return -1;
}

Text JsonObject::getText(const Text& path, bool asJson) {
  const Text target = completedPath(path);
  if (asJson) return evalText(concat({"JSON.stringify(", target, ")", kMarkerToBackslash}));
  return evalText(concat({target, ".toString()", kMarkerToBackslash}));
}

std::int32_t JsonObject::memberNames(std::vector<Text>& names, const Text& path) {
  names = evalText(concat({"get__name_All(", completedPath(path), ")"})).split("\r\n");
  return static_cast<std::int32_t>(names.size());
}

std::int32_t JsonObject::arraySize(const Text& path) {
  return toInt32(evalNumber(concat({"get__count(", completedPath(path), ")"})));
}

JsonObject JsonObject::getObject(const Text& path) {
  JsonObject part(memoryLimit);
  part.parse(evalText(concat({"JSON.stringify(", completedPath(path), ")", kMarkerToBackslash})));
  return part;
}

bool JsonObject::addArrayItem(const Text& value, const Text& path, bool valueIsJson, bool atFront) {
  const Text target = completedPath(path);
  return evalBoolean(
      concat({"if (Object.prototype.toString.call(", target, ") != '[object Array]') { ", target,
              " = new Array() } ", target, atFront ? ".unshift(" : ".push(",
              quotedUnlessJson(value, valueIsJson), ")"}));
}

JsonObject JsonObject::getArrayObject(std::int32_t index, const Text& path) {
  JsonObject part(memoryLimit);
  part.parse(evalText(concat({"JSON.stringify(", completedPath(path), "[", Text::fromInteger(index),
                              "])", kMarkerToBackslash})));
  return part;
}

Text JsonObject::getArrayText(std::int32_t index, const Text& path, bool asJson) {
  const Text item = concat({completedPath(path), "[", Text::fromInteger(index), "]"});
  if (asJson) return evalText(concat({"JSON.stringify(", item, ")", kMarkerToBackslash}));
  // No toString here: only a string member has a replace method.
  return evalText(item + kMarkerToBackslash);
}

bool JsonObject::setArrayItem(std::int32_t index, const Text& path, const Text& value,
                              bool valueIsJson) {
  return evalBoolean(concat({completedPath(path), "[", Text::fromInteger(index),
                             "] = ", quotedUnlessJson(value, valueIsJson)}));
}

bool JsonObject::removeArrayItem(std::int32_t index, const Text& path) {
  return evalBoolean(concat({completedPath(path), ".splice(", Text::fromInteger(index), ", 1)"}));
}

bool JsonObject::removeMember(const Text& path) {
  return evalBoolean("delete " + completedPath(path));
}

bool JsonObject::setNumber(const Text& path, double number) {
  // "inf" and "nan" are no script numbers: the statement fails and gives false.
  return evalBoolean(concat({completedPath(path), " = ", numberText(number)}));
}

double JsonObject::getNumber(const Text& path) {
  return evalNumber(completedPath(path));
}

Text JsonObject::getJsonText(const Text& path) {
  return evalText(concat({"JSON.stringify(", completedPath(path), ")", kMarkerToBackslash}));
}

std::shared_ptr<ScriptEngine> JsonObject::getEngine() {
  return scriptEngine;
}

std::int32_t JsonObject::leafValues(std::vector<Text>& values, const Text& path, bool recursive) {
  const Text target = completedPath(path);
  run("var str_all = new Array()");
  run(concat({"get__nodeValue(", target, ", ", recursive ? "true" : "false", ")"}));
  values = evalText(concat({"str_all.join('", kLeafSeparator, "')"})).split(kLeafSeparator);
  return static_cast<std::int32_t>(values.size());
}

Text JsonObject::completedPath(const Text& path) {
  Text completed = path;
  resolvePath(completed);
  return completed;
}

void JsonObject::run(const Text& code) {
  if (scriptEngine) scriptEngine->run(code);
}

bool JsonObject::evalBoolean(const Text& code) {
  return scriptEngine ? scriptEngine->evalBoolean(code) : false;
}

Text JsonObject::evalText(const Text& code) {
  return scriptEngine ? scriptEngine->evalText(code) : Text();
}

double JsonObject::evalNumber(const Text& code) {
  return scriptEngine ? scriptEngine->evalNumber(code) : 0;
}

}  // namespace idr
