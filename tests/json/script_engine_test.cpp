// The engine under JsonObject, and the helper script it holds.
#include "json/script_engine.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "json/helper_script.h"

namespace idr::test {
namespace {

// Each test gets its own engine limited to 16u << 20, or 16777216 bytes. A failed creation is
// reported here, but the pointer is returned regardless.
std::shared_ptr<ScriptEngine> newEngine() {
  auto engine = ScriptEngine::create(16u << 20);
  EXPECT_NE(engine, nullptr);
  return engine;
}

// Declarations made through addCode and through run both land at global scope and show up as
// properties of this.
TEST(ScriptEngine, DeclarationsPersistAtGlobalScope) {
  auto engine = newEngine();
  EXPECT_TRUE(engine->addCode("var fromCode = 1; function twice(x) { return 2 * x; }"));
  EXPECT_TRUE(engine->run("var fromEval = twice(fromCode) + 1"));
  EXPECT_EQ(engine->evalNumber("fromEval"), 3);
  EXPECT_EQ(engine->evalText("typeof this.fromCode + typeof this.fromEval"), "numbernumber");
  // Global var bindings cannot be deleted, whichever call made them.
  EXPECT_FALSE(engine->evalBoolean("delete fromEval"));
  EXPECT_EQ(engine->evalNumber("fromEval"), 3);
  // The value of the last expression statement comes back.
  EXPECT_EQ(engine->evalText("var a = 'x'; a + 'y'; a + 'z'"), "xz");
}

// Each script goes through all three conversions. Unknown names, a throwing toString and a syntax
// error all give "" and 0. Only the object with the throwing toString still converts to true,
// because any object is truthy.
TEST(ScriptEngine, ValuesConvertAsAsked) {
  auto engine = newEngine();
  struct Case {
    const char* code;
    const char* text;
    double number;
    bool boolean;
  };
  const Case cases[] = {
      {"'12'", "12", 12, true},
      {"'abc'", "abc", 0, true},
      {"''", "", 0, true},
      {"0.5", "0.5", 0.5, true},
      {"0", "0", 0, false},
      {"true", "true", 1, true},
      {"false", "false", 0, false},
      {"null", "", 0, false},
      {"undefined", "", 0, false},
      {"({})", "[object Object]", 0, true},
      {"[1,'a']", "1,a", 0, true},
      {"[4]", "4", 4, true},
      {"no_such_name", "", 0, false},
      {"({toString: function () { throw 1; }})", "", 0, true},
      {"syntax error here", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(engine->evalText(c.code), c.text);
    EXPECT_EQ(engine->evalNumber(c.code), c.number);
    EXPECT_EQ(engine->evalBoolean(c.code), c.boolean);
  }
}

// lastError keeps the most recent failure, and a later successful run does not clear it. A thrown
// non-Error value is reported with source "Error" and its string as the description.
TEST(ScriptEngine, LastErrorStaysUntilTheNextError) {
  auto engine = newEngine();
  EXPECT_EQ(engine->lastError().number, 0);
  EXPECT_FALSE(engine->run("throw new TypeError('first')"));
  EXPECT_TRUE(engine->run("1"));
  EXPECT_EQ(engine->lastError().source, "TypeError");
  EXPECT_EQ(engine->lastError().description, "first");
  EXPECT_FALSE(engine->run("throw 'plain'"));
  EXPECT_EQ(engine->lastError().source, "Error");
  EXPECT_EQ(engine->lastError().description, "plain");
  EXPECT_NE(engine->lastError().number, 0);
}

// None of the listed host globals is defined in a fresh engine, so scripts cannot print, wait,
// load modules or create host objects.
TEST(ScriptEngine, ScriptsReachNoHostFunctions) {
  auto engine = newEngine();
  EXPECT_EQ(engine->evalText("typeof print + typeof alert + typeof require + typeof console + "
                             "typeof setTimeout + typeof WScript + typeof ActiveXObject"),
            "undefinedundefinedundefinedundefinedundefinedundefinedundefined");
}

// Asking for 0 or 4096 bytes gives null instead of an engine.
TEST(ScriptEngine, HeapThatDoesNotFitIsNotCreated) {
  EXPECT_EQ(ScriptEngine::create(0), nullptr);
  EXPECT_EQ(ScriptEngine::create(4096), nullptr);
}

// After the helper is installed, JSON.stringify and JSON.parse still print as native code, so the
// helper has not replaced them.
TEST(HelperScript, KeepsTheEnginesOwnJsonFunctions) {
  auto engine = newEngine();
  ASSERT_TRUE(installHelperScript(*engine));
  EXPECT_NE(engine->evalText("String(JSON.stringify) + String(JSON.parse)").find("native"), -1);
}

// The helper gives every object toJSONString and parseJSON as enumerable properties, so a for-in
// over an empty object lists exactly those two.
TEST(HelperScript, ObjectsGetEnumerableJsonMethods) {
  auto engine = newEngine();
  ASSERT_TRUE(installHelperScript(*engine));
  EXPECT_EQ(engine->evalText("({a: [1, 'x']}).toJSONString()"), R"({"a":[1,"x"]})");
  EXPECT_EQ(engine->evalText("new String('{\"k\":2}').parseJSON().k"), "2");
  EXPECT_EQ(engine->evalText("var seen = []; for (var k in {}) seen.push(k); seen.join()"),
            "toJSONString,parseJSON");
}

}  // namespace
}  // namespace idr::test
