// Parsing, path completion and reading as text: what the recognition relies on.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "json/json_object.h"
#include "json/script_engine.h"
#include "utf8_text.h"

namespace idr::test {
namespace {

// A default-constructed object already holds an empty object document. Plain getText gives the
// script's string form of it, while the JSON form and toText give "{}". name() reports the
// variable that path completion puts in front of paths.
TEST(JsonObjectRead, FreshObjectIsAnEmptyObject) {
  JsonObject json;
  EXPECT_EQ(json.getText(), "[object Object]");
  EXPECT_EQ(json.getText("", true), "{}");
  EXPECT_EQ(json.toText(), "{}");
  EXPECT_EQ(json.name(), "da");
}

// Each case parses into a fresh object and checks both the result and toText afterwards. A script
// that yields null or undefined counts as a failed parse, and what toText then reports depends on
// whether the text was wrapped in eval or in the assignment.
TEST(JsonObjectRead, ParseResultsAndDocuments) {
  struct Case {
    const char* text;
    bool asIs;
    bool parsed;
    const char* document;  // toText afterwards
  };
  const Case cases[] = {
      {R"({"a":1})", false, true, R"({"a":1})"},
      {R"({"a":1})", true, true, R"({"a":1})"},
      {"[1,2]", false, true, "[1,2]"},
      {R"({"access_token":"24.abc", "words_)", false, false, "null"},  // cut-off reply
      {"null", false, false, "null"},
      {"", false, false, ""},     // eval() gives undefined, which stringifies to nothing
      {"", true, false, "null"},  // "var da = " does not compile
      // The text is script: a quoted string has its content evaluated, unless asIs.
      {R"("1+2")", false, true, "3"},
      {R"("1+2")", true, true, R"("1+2")"},
      {"x y", false, false, "null"},
  };
  for (const Case& c : cases) {
    // The trace labels a failure with its text and the asIs flag, so the failing row of the table
    // can be told apart.
    SCOPED_TRACE(std::string(c.text) + (c.asIs ? " as is" : ""));
    // A new object per case keeps one case's document out of the next case's result.
    JsonObject json;
    EXPECT_EQ(json.parse(c.text, c.asIs), c.parsed);
    EXPECT_EQ(json.toText(), c.document);
  }
}

// A JSON object or array text is read by the engine's JSON decoder; the same text with a
// comment after it is no JSON and is run as script. Both must give the same document.
TEST(JsonObjectRead, JsonTextsGiveWhatTheScriptGives) {
  // These texts probe where a JSON decoder and a script could disagree: integers beyond double
  // precision, negative zero, an overflowing exponent, the smallest subnormal, duplicate and
  // numeric-looking keys, every escape including the U+2400 marker, empty containers, a
  // "__proto__" key, and keys and values converted by gbk().
  const Text texts[] = {
      R"({"log_id": 1743254168039227821, "n": -0.0, "e": 1E400, "f": 5e-324, "i": 10})",
      R"({"b": 1, "2": "two", "a": 3, "1": "one", "b": "again"})",
      R"({"s": "q\"\\\/\b\f\n\r\t\u0041\u2400\u00e9\ud83d\ude00"})",
      R"( [ {"words": "x"}, [], {}, null, true, false, "", 0 ] )",
      R"({"__proto__": {"x": 1}, "y": 2})",
      gbk(R"({"words_result": {"姓名": {"words": "张三"}}, "words_result_num": 1})"),
      R"({"a": "tab	inside"})",  // no JSON (a raw tab), but a script string
  };
  // The paths cover the whole document, a duplicated key, a key that no text has, an array index
  // and a nested object. Member listing, leaf listing and text reading are therefore compared on
  // hits and misses alike.
  const char* paths[] = {"", "b", "x", "[0]", "words_result"};
  for (const Text& text : texts) {
    for (bool asIs : {false, true}) {
      SCOPED_TRACE(text.str() + (asIs ? " as is" : ""));
      JsonObject decoded;
      JsonObject scripted;
      // Appending a block comment leaves the value unchanged for a script but makes the text
      // invalid JSON, which sends the second object down the script route. The parse results must
      // agree too, failures included.
      EXPECT_EQ(decoded.parse(text, asIs), scripted.parse(text + " /* script */", asIs));
      EXPECT_EQ(decoded.toText(), scripted.toText());
      // Both vectors are reused across paths; they stay comparable because both objects receive
      // the same sequence of calls.
      std::vector<Text> decodedItems, scriptedItems;
      for (const char* path : paths) {
        EXPECT_EQ(decoded.memberNames(decodedItems, path),
                  scripted.memberNames(scriptedItems, path));
        EXPECT_EQ(decodedItems, scriptedItems);
        EXPECT_EQ(decoded.leafValues(decodedItems, path, true),
                  scripted.leafValues(scriptedItems, path, true));
        EXPECT_EQ(decodedItems, scriptedItems);
        EXPECT_EQ(decoded.getText(path), scripted.getText(path));
      }
    }
  }
}

// A failed parse does not fall back to the previous document. After it, the earlier key, the
// whole-document text and exists all read as empty or false, and only a later good parse makes
// values readable again.
TEST(JsonObjectRead, FailedParseLeavesNothingToReadUntilTheNextGoodOne) {
  JsonObject json;
  ASSERT_TRUE(json.parse(R"({"a":"x"})"));
  EXPECT_FALSE(json.parse(R"({"a":"y", )"));
  EXPECT_EQ(json.getText("a"), "");
  EXPECT_EQ(json.getText(), "");
  EXPECT_FALSE(json.exists("a"));
  EXPECT_TRUE(json.parse(R"({"a":"z"})"));
  EXPECT_EQ(json.getText("a"), "z");
}

// Parsing replaces the document rather than merging into it. This matters when one object reads a
// token reply first and a recognition reply next, as the fixture test below does.
TEST(JsonObjectRead, SecondParseReplacesTheWholeDocument) {
  JsonObject json;
  ASSERT_TRUE(json.parse(R"({"access_token":"24.x","expires_in":2592000})"));
  ASSERT_EQ(json.getText("access_token"), "24.x");
  ASSERT_TRUE(json.parse(R"({"words_result_num":6})"));
  EXPECT_EQ(json.getText("access_token"), "");
  EXPECT_EQ(json.getText("expires_in"), "");
  EXPECT_EQ(json.getText("words_result_num"), "6");
}

// With an error info passed in, a failed parse fills in a nonzero number, the error's type name as
// source, a description, and the line counted within the given text. Here the value missing after
// "c" on the third line is the syntax error.
TEST(JsonObjectRead, ErrorInfoDescribesAFailedParseOnly) {
  JsonObject json;
  ScriptErrorInfo info;
  EXPECT_FALSE(json.parse("{\"a\": 1,\n \"b\": 2,\n \"c\": }", false, &info));
  EXPECT_NE(info.number, 0);
  EXPECT_EQ(info.source, "SyntaxError");
  EXPECT_FALSE(info.description.empty());
  EXPECT_EQ(info.line, 3);
  EXPECT_EQ(info.text, " \"c\": })");  // the line as run, closing the eval wrapper

  // A default-constructed info is the reference for the reset line value. A successful parse must
  // clear every field, including the number planted just before it.
  ScriptErrorInfo fresh;
  info.number = 99;
  EXPECT_TRUE(json.parse(R"({"a":1})", false, &info));
  EXPECT_EQ(info.number, 0);
  EXPECT_EQ(info.description, "");
  EXPECT_EQ(info.line, fresh.line);
  EXPECT_EQ(info.source, "");

  // A run-time error has a description too.
  EXPECT_FALSE(json.parse("missing.member", false, &info));
  EXPECT_EQ(info.source, "ReferenceError");
  // find returns npos on a miss, and npos equals -1 after conversion to the size type, so this
  // asserts that the undefined name appears in the description.
  EXPECT_NE(info.description.find("missing"), -1);
}

// The document holds one value of each kind, plus keys named data and da. One table therefore
// covers string forms, JSON forms, missing keys and paths that begin with the variable's letters.
TEST(JsonObjectRead, GetTextByKindOfValue) {
  JsonObject json;
  ASSERT_TRUE(
      json.parse(R"({"s":"text","empty":"","nul":null,"six":6,"half":0.5,"big":1e21,"yes":true,)"
                 R"("obj":{"k":"v","n":[1,"x"]},"arr":[1,"two",false],"data":"d","da":"inner"})"));
  struct Case {
    const char* path;
    bool asJson;
    const char* text;
  };
  // The non-JSON form follows script string conversion: null and missing keys give "", 1e21 gives
  // "1e+21", an object gives "[object Object]", and an array joins its items with commas. A
  // missing key gives "" even as JSON, and a child of a missing key gives "" instead of an error.
  const Case cases[] = {
      {"s", false, "text"},
      {"s", true, R"("text")"},
      {"empty", false, ""},
      {"nul", false, ""},
      {"nul", true, "null"},
      {"missing", false, ""},
      {"missing", true, ""},
      {"missing.child", false, ""},
      {"six", false, "6"},
      {"half", false, "0.5"},
      {"big", false, "1e+21"},
      {"yes", false, "true"},
      {"obj", false, "[object Object]"},
      {"obj", true, R"({"k":"v","n":[1,"x"]})"},
      {"arr", false, "1,two,false"},
      {"arr", true, R"([1,"two",false])"},
      {"arr[1]", false, "two"},
      {"obj['k']", false, "v"},
      {"obj.n[1]", false, "x"},
      // Paths that start with the variable's letters.
      {"data", false, "d"},              // no global "data": completed as da.data
      {"da", false, "[object Object]"},  // the document itself
      {"da.da", false, "inner"},
      {"da.s", false, "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.asJson ? " as JSON" : ""));
    EXPECT_EQ(json.getText(c.path, c.asJson), c.text);
  }
}

// A path that starts with a bracket is joined to the variable directly, giving "da[1]". Putting a
// dot before the bracket would not be valid script.
TEST(JsonObjectRead, BracketPathsJoinTheVariableWithoutADot) {
  JsonObject json;
  ASSERT_TRUE(json.parse(R"([{"words":"a"},{"words":"b"}])"));
  EXPECT_EQ(json.getText("[1].words"), "b");
  EXPECT_EQ(json.getText("[0]", true), R"({"words":"a"})");
  Text path = "[1]";
  EXPECT_TRUE(json.resolvePath(path));
  EXPECT_EQ(path, "da[1]");
}

// resolvePath rewrites its argument in place into a full script path and returns whether that path
// holds a value. The empty path becomes "da", and a path already starting with "da" or "da." is
// left as it is. Null, a missing index and children of null count as holding nothing.
TEST(JsonObjectRead, ResolvePathCompletesAndTests) {
  JsonObject json;
  ASSERT_TRUE(json.parse(R"({"a":{"b":null},"data":1})"));
  struct Case {
    const char* path;
    const char* completed;
    bool holdsValue;
  };
  const Case cases[] = {
      {"", "da", true},         {"a", "da.a", true},
      {"a.b", "da.a.b", false}, {"a.b.c", "da.a.b.c", false},
      {"[0]", "da[0]", false},  {"da", "da", true},
      {"da.a", "da.a", true},   {"data", "da.data", true},
      {"dax", "da.dax", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Text path = c.path;
    EXPECT_EQ(json.resolvePath(path), c.holdsValue);
    EXPECT_EQ(path, c.completed);
  }
}

// Inside parsed strings, U+2400 stands for a backslash. getText, getArrayText and toText all turn
// it back into a real backslash, in plain and JSON forms alike.
TEST(JsonObjectRead, BackslashMarkerReadsAsBackslash) {
  JsonObject json;
  ASSERT_TRUE(json.parse(R"({"p":"C:\u2400dir","arr":["x\u2400y"],"o":{"q":"\u2400"}})"));
  EXPECT_EQ(json.getText("p"), "C:\\dir");
  EXPECT_EQ(json.getText("p", true), "\"C:\\dir\"");
  EXPECT_EQ(json.getArrayText(0, "arr"), "x\\y");
  EXPECT_EQ(json.toText(), R"({"p":"C:\dir","arr":["x\y"],"o":{"q":"\"}})");
  // Backslashes in the parsed text itself are ordinary escapes.
  ASSERT_TRUE(json.parse(R"({"t":"a\tb","q":"\"","b":"\\"})"));
  EXPECT_EQ(json.getText("t"), "a\tb");
  EXPECT_EQ(json.getText("q"), "\"");
  EXPECT_EQ(json.getText("b"), "\\");
}

TEST(JsonObjectRead, CharactersCrossAsGb18030) {
  JsonObject json;
  // U+0939 and U+1F600 are not in 936 but are texts; the engine holds U+1F600 as two UTF-16
  // units. A lone surrogate is no character at all.
  ASSERT_TRUE(json.parse(gbk(R"({"名":"张三","x":"a\u0939","e":"\ud83d\ude00!","s":"\ud83d."})")));
  // Keys go through gbk() just as values do, so a path written in ideographs has to be converted
  // the same way to match.
  EXPECT_EQ(json.getText(gbk("名")), gbk("张三"));
  EXPECT_EQ(json.getText("x"), gbk("a\u0939"));
  EXPECT_EQ(json.getText("e"), gbk("\U0001F600!"));
  // The unpaired high surrogate comes back as a single '?', and the '.' after it is kept.
  EXPECT_EQ(json.getText("s"), "?.");
  // A 936 character whose second byte is 0x5C survives the trip.
  ASSERT_TRUE(json.parse(gbk(R"({"k":"乗"})")));
  EXPECT_EQ(json.getText("k"), gbk("乗"));
}

// Reads a fixture as raw bytes from the folder named by IDR_FIXTURES, or from tests/fixtures
// relative to the working directory when that is unset, and decodes it as UTF-8. Binary mode keeps
// the bytes unchanged wherever text mode would translate line ends.
Text fixture(const char* name) {
  const char* folder = std::getenv("IDR_FIXTURES");
  std::ifstream in(std::string(folder ? folder : "tests/fixtures") + "/json/" + name,
                   std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return utf8ToText(Bytes(content.str()));
}

TEST(JsonObjectRead, RecognitionRepliesReadLikeTheRecognitionReadsThem) {
  const Text reply = fixture("idcard_front_reply.json");
  // The length check stops the test at once on a missing or cut fixture, before the reads below
  // fail with confusing empty results.
  ASSERT_GT(reply.length(), 1500);
  JsonObject json;
  // The token reply is parsed first so that the later parse of the card reply has a document to
  // replace.
  json.parse(R"({"refresh_token":"25.r","expires_in":2592000,"access_token":"24.6c5e1f"})");
  EXPECT_EQ(json.getText("access_token"), "24.6c5e1f");
  json.parse(reply);
  EXPECT_EQ(json.getText(gbk("words_result.公民身份号码['words']")), "11010519491231002X");
  EXPECT_EQ(json.getText(gbk("words_result.姓名['words']")), gbk("张三"));
  EXPECT_EQ(json.getText(gbk("words_result.住址.words")),
            gbk("北京市西城区复兴门外大街999号院11号楼3单元502室"));
  EXPECT_EQ(json.getText("words_result_num"), "6");
  EXPECT_EQ(json.getText("access_token"), "");
  EXPECT_EQ(json.getText("words_result[0].words"), "");  // an object, not an array

  JsonObject error;
  error.parse(
      R"({"log_id": 12, "error_code": 110, "error_msg": "Access token invalid or no longer valid"})");
  // An error reply has no words_result, so paths into it give "" rather than a failure.
  EXPECT_EQ(error.getText(gbk("words_result.姓名['words']")), "");
  EXPECT_EQ(error.getText("words_result_num"), "");
  EXPECT_EQ(error.getText("error_code"), "110");
}

// copy() shares the engine, so a value set through the copy shows through the original. A later
// parse of the original gives it a new engine and leaves the copy with the old document.
TEST(JsonObjectRead, CopiesShareOneDocumentUntilOneParses) {
  JsonObject original;
  ASSERT_TRUE(original.parse(R"({"a":"1"})"));
  JsonObject copy = original.copy();
  EXPECT_EQ(copy.getEngine(), original.getEngine());
  ASSERT_TRUE(copy.setValue("b", "2"));
  EXPECT_EQ(original.getText("b"), "2");

  ASSERT_TRUE(original.parse(R"({"c":"3"})"));
  EXPECT_NE(copy.getEngine(), original.getEngine());
  EXPECT_EQ(copy.toText(), R"({"a":"1","b":"2"})");  // the copy keeps the old engine
  EXPECT_EQ(original.toText(), R"({"c":"3"})");
}

// Parse moves to a new engine whenever a copy may share the current one. A copy of a never-parsed
// object keeps its empty document, and a value written by a copy that has since been destroyed
// does not reappear in the original's next document.
TEST(JsonObjectRead, ParseNeverReusesAnEngineSomeoneElseCouldHaveSeen) {
  JsonObject fresh;
  JsonObject untouchedCopy = fresh.copy();
  ASSERT_TRUE(fresh.parse(R"({"a":1})"));
  EXPECT_EQ(untouchedCopy.toText(), "{}");

  JsonObject original;
  {
    JsonObject copy = original.copy();
    copy.setValue("left", "behind");
  }
  ASSERT_TRUE(original.parse(R"({"a":1})"));
  EXPECT_EQ(original.toText(), R"({"a":1})");
  EXPECT_EQ(original.getText("left"), "");
}

// A class that gives every engine one more global of its own.
class WithGreeting : public JsonObject {
 public:
  // Counts its calls, then adds a global on top of the base setup. The count lets the next test
  // see whether parse went through the override.
  void initEngine() override {
    ++inits;
    JsonObject::initEngine();
    // getEngine can be null, as the memory-limited test below shows, so the extra code runs only
    // when an engine exists.
    if (auto engine = getEngine()) engine->addCode("var greeting = 'hi'");
  }
  int inits = 0;
};

// A virtual call made inside the base constructor runs the base version, so inits starts at 0.
// Parse then builds its engine through the override, which gives a count of 1 and a defined
// greeting.
TEST(JsonObjectRead, ParseMakesItsEngineThroughTheOverriddenInitEngine) {
  WithGreeting json;  // constructed through JsonObject's own initEngine
  ASSERT_EQ(json.inits, 0);
  ASSERT_TRUE(json.parse(R"({"a":1})"));
  EXPECT_EQ(json.inits, 1);
  EXPECT_EQ(json.getEngine()->evalText("greeting"), "hi");
  EXPECT_EQ(json.getText("a"), "1");
}

// The copy keeps the engine alive on its own, so its document stays readable after the original is
// destroyed.
TEST(JsonObjectRead, CopyOutlivesTheOriginal) {
  std::unique_ptr<JsonObject> original = std::make_unique<JsonObject>();
  ASSERT_TRUE(original->parse(R"({"a":"kept"})"));
  JsonObject copy = original->copy();
  original.reset();
  EXPECT_EQ(copy.getText("a"), "kept");
}

// When no engine can be made, each call below returns its empty or failing value (false, "", 0, or
// -1 for the type) and leaves a passed error info untouched. The loop repeats this to show that a
// failed parse does not create an engine later either.
TEST(JsonObjectRead, WithoutAnEngineEverythingFailsQuietly) {
  JsonObject json(4096);  // too little memory for an engine
  ASSERT_EQ(json.getEngine(), nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(json.parse(R"({"a":1})"));
    ScriptErrorInfo info;
    info.number = 7;
    EXPECT_FALSE(json.parse(R"({"a":1})", false, &info));
    EXPECT_EQ(info.number, 7);  // untouched
    EXPECT_EQ(json.getText("a"), "");
    EXPECT_EQ(json.getText(), "");
    EXPECT_EQ(json.toText(), "");
    EXPECT_EQ(json.getEngine(), nullptr);
  }
  // The vectors start with a stale entry to show that the listing calls clear their output even
  // when they fail.
  std::vector<Text> names{"stale"};
  EXPECT_EQ(json.memberNames(names), 0);
  EXPECT_TRUE(names.empty());
  std::vector<Text> values{"stale"};
  EXPECT_EQ(json.leafValues(values, "", true), 0);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(json.valueType("a"), -1);
  EXPECT_EQ(json.arraySize(), 0);
  EXPECT_EQ(json.getNumber(), 0);
  EXPECT_FALSE(json.exists());
  EXPECT_FALSE(json.clear());
  EXPECT_FALSE(json.setValue("a", "x"));
  EXPECT_FALSE(json.setNumber("a", 1));
  EXPECT_FALSE(json.addArrayItem("x", "a"));
  EXPECT_EQ(json.getArrayText(0, "a", true), "");
  EXPECT_EQ(json.getJsonText(), "");
  EXPECT_EQ(json.getObject().getEngine(), nullptr);
  EXPECT_EQ(json.copy().getEngine(), nullptr);
}

TEST(JsonObjectRead, StatementThatExhaustsMemoryFailsAndTheObjectStaysUsable) {
  // 8u << 20 is 8388608 bytes, an 8 MiB limit that the endless script below must run into.
  JsonObject json(8u << 20);
  ASSERT_NE(json.getEngine(), nullptr);
  ScriptErrorInfo info;
  EXPECT_FALSE(json.parse("(function () { var a = []; for (;;) a.push('grow' + a.length); })()",
                          false, &info));
  EXPECT_NE(info.number, 0);
  // find returning npos compares equal to -1, so this asserts that the description mentions
  // allocation.
  EXPECT_NE(info.description.find("alloc"), -1);
  EXPECT_LE(json.getEngine()->memoryInUse(), 8u << 20);
  EXPECT_EQ(json.getText("x"), "");
  EXPECT_TRUE(json.parse(R"({"x":"fine"})"));
  EXPECT_EQ(json.getText("x"), "fine");
  // Also within one reading statement: the path is script.
  EXPECT_EQ(json.getText("x + (function () { var s = 'y'; for (;;) s += s; })()"), "");
  // The same read still gives the parsed value after the exhausted statement, so the document
  // survived it.
  EXPECT_EQ(json.getText("x"), "fine");
}

}  // namespace
}  // namespace idr::test
