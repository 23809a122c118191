// Changing, testing, listing and handing out parts of the document.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_object.h"
#include "utf8_text.h"

namespace idr::test {
namespace {

// A parse failure is recorded as a non-fatal failure and the object is still returned, so the
// calling test goes on.
JsonObject parsed(const Text& text) {
  JsonObject json;
  EXPECT_TRUE(json.parse(text)) << text.str();
  return json;
}

TEST(JsonObjectChange, ClearEmptiesTheDocument) {
  JsonObject json = parsed(R"({"a":[1,2]})");
  EXPECT_TRUE(json.clear());
  EXPECT_EQ(json.toText(), "{}");
  EXPECT_FALSE(json.exists("a"));
}

TEST(JsonObjectChange, StringValuesComeBackUnchanged) {
  const Text values[] = {
      "plain",       "", "C:\\temp\\new", "it's", "say \"hi\"", "two\r\nlines", "end\\", "\\n",
      gbk("乗\\张"),  // 0x81 0x5C: a second byte that looks like a backslash
  };
  JsonObject json;
  for (const Text& value : values) {
    SCOPED_TRACE(value.str());
    // Without the third argument the value is stored as a string, which valueType reports as 6.
    EXPECT_TRUE(json.setValue("v", value));
    EXPECT_EQ(json.getText("v"), value);
    EXPECT_EQ(json.valueType("v"), 6);
  }
}

TEST(JsonObjectChange, StoredBackslashesReachJsonUndoubled) {
  JsonObject json;
  // The backslash is stored as given; the toText expectation below shows it written out without
  // being doubled.
  ASSERT_TRUE(json.setValue("path", "C:\\dir"));
  ASSERT_TRUE(json.setValue("quote", "a\"b"));
  // With the third argument true, "{}" is read as JSON, so "wrap" becomes an object that the
  // dotted path "wrap.esc" can reach.
  ASSERT_TRUE(json.setValue("wrap", "{}", true));
  ASSERT_TRUE(json.setValue("wrap.esc", "x\\ny"));
  EXPECT_EQ(json.toText(), R"({"path":"C:\dir","quote":"a\"b","wrap":{"esc":"x\ny"}})");
  // getJsonText gives the value as JSON, so a string comes back with its quotes.
  EXPECT_EQ(json.getJsonText("path"), R"("C:\dir")");
  // In a new object the escape sequence is read as one: \n becomes a line feed.
  EXPECT_EQ(json.getObject("wrap").getText("esc"), "x\ny");
}

TEST(JsonObjectChange, SetValueAsJsonMergesObjectsAndReplacesTheRest) {
  const char* document =
      R"({"o":{"keep":1,"s":"old","b":true,"n":{"x":"1","y":"2"},"z":null,"num":1,"sub":{"q":1}},)"
      R"("arr":[1,2],"str":"x","num":5})";
  struct Case {
    const char* path;
    const char* value;
    bool set;
    const char* result;  // toText of the whole document afterwards
  };
  // In the first case s and b are replaced, add goes to the end of "o", and n is merged member by
  // member, so its x is kept while y changes to "3".
  const Case cases[] = {
      {"o", R"({"s":"new","b":false,"add":"a","n":{"y":"3"}})", true,
       R"({"o":{"keep":1,"s":"new","b":false,"n":{"x":"1","y":"3"},"z":null,"num":1,"sub":{"q":1},"add":"a"},"arr":[1,2],"str":"x","num":5})"},
      // A number member takes the new value; a plain value met by an object member has no
      // members to merge, so the object stays.
      {"o", R"({"num":2,"sub":7,"b":null})", true,
       R"({"o":{"keep":1,"s":"old","b":null,"n":{"x":"1","y":"2"},"z":null,"num":2,"sub":{"q":1}},"arr":[1,2],"str":"x","num":5})"},
      // Merging into a null member fails there; what was merged before it stays.
      {"o", R"({"s":"new","z":{"deep":1},"add":"a"})", false,
       R"({"o":{"keep":1,"s":"new","b":true,"n":{"x":"1","y":"2"},"z":null,"num":1,"sub":{"q":1}},"arr":[1,2],"str":"x","num":5})"},
      {"o", "", true, document},  // nothing to merge
      {"o", "5", true, document},
      {"o", "null", true, document},
      {"arr", "[3]", true,
       R"({"o":{"keep":1,"s":"old","b":true,"n":{"x":"1","y":"2"},"z":null,"num":1,"sub":{"q":1}},"arr":[3],"str":"x","num":5})"},
      {"str", "", false,
       R"({"o":{"keep":1,"s":"old","b":true,"n":{"x":"1","y":"2"},"z":null,"num":1,"sub":{"q":1}},"arr":[1,2],"num":5})"},
      {"num", R"({"a":1})", true,
       R"({"o":{"keep":1,"s":"old","b":true,"n":{"x":"1","y":"2"},"z":null,"num":1,"sub":{"q":1}},"arr":[1,2],"str":"x","num":{"a":1}})"},
      {"fresh", "[1,{\"k\":true}]", true,
       R"({"o":{"keep":1,"s":"old","b":true,"n":{"x":"1","y":"2"},"z":null,"num":1,"sub":{"q":1}},"arr":[1,2],"str":"x","num":5,"fresh":[1,{"k":true}]})"},
  };
  // Each case parses the document again, so no case sees a change made by an earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " <- " + c.value);
    JsonObject json = parsed(document);
    EXPECT_EQ(json.setValue(c.path, c.value, true), c.set);
    EXPECT_EQ(json.toText(), c.result);
  }
}

TEST(JsonObjectChange, ArraysInsideAMergeAppend) {
  JsonObject json = parsed(R"({"o":{"list":[1]}})");
  EXPECT_TRUE(json.setValue("o", R"({"list":[2,3]})", true));
  // Merging [2,3] into [1] gives [1,2,3] rather than replacing the array.
  EXPECT_EQ(json.getJsonText("o.list"), "[1,2,3]");
  EXPECT_TRUE(json.setValue("o", R"({"list":4})", true));  // a number has no items to append
  EXPECT_EQ(json.getJsonText("o.list"), "[1,2,3]");
}

TEST(JsonObjectChange, AssignJsonReplacesWhateverIsThere) {
  JsonObject json = parsed(R"({"o":{"a":1}})");
  EXPECT_TRUE(json.assignJson("o", R"({"b":2})"));
  EXPECT_EQ(json.toText(), R"({"o":{"b":2}})");
  json.assignJson("o");  // an empty value assigns undefined
  EXPECT_EQ(json.toText(), "{}");
  // The parent "missing" does not exist, so the assignment fails.
  EXPECT_FALSE(json.assignJson("missing.child", "1"));
}

TEST(JsonObjectChange, ArrayItems) {
  JsonObject json = parsed(R"({"list":["b"],"text":"t"})");
  EXPECT_TRUE(json.addArrayItem("c", "list"));
  // The fourth argument true puts "a" in front of "b"; the third argument true on the next line
  // reads the item as JSON instead of as a string.
  EXPECT_TRUE(json.addArrayItem("a", "list", false, true));
  EXPECT_TRUE(json.addArrayItem(R"({"n":1})", "list", true));
  EXPECT_EQ(json.getJsonText("list"), R"(["a","b","c",{"n":1}])");
  EXPECT_EQ(json.arraySize("list"), 4);

  EXPECT_TRUE(json.addArrayItem("first", "created"));  // a missing member becomes an array
  EXPECT_TRUE(json.addArrayItem("7", "text", true));   // so does a member of another kind
  EXPECT_FALSE(json.addArrayItem("x", "missing.child"));
  // Members keep the order in which they were added, so "created", which is new, comes after
  // "text".
  EXPECT_EQ(json.toText(), R"({"list":["a","b","c",{"n":1}],"text":[7],"created":["first"]})");

  EXPECT_TRUE(json.setArrayItem(1, "list", "B"));
  EXPECT_TRUE(json.setArrayItem(0, "list", "[0]", true));
  // After the two sets the list is [[0],"B","c",{"n":1}]; removing index 2 takes out "c".
  EXPECT_TRUE(json.removeArrayItem(2, "list"));
  EXPECT_EQ(json.getJsonText("list"), R"([[0],"B",{"n":1}])");
  EXPECT_FALSE(json.addArrayItem("it's", "list"));  // the quote ends the literal
  EXPECT_EQ(json.arraySize("list"), 3);
}

TEST(JsonObjectChange, RemoveMember) {
  JsonObject json = parsed(R"({"a":1,"b":{"c":2}})");
  EXPECT_TRUE(json.removeMember("b.c"));
  EXPECT_TRUE(json.removeMember("a"));
  EXPECT_EQ(json.toText(), R"({"b":{}})");
  // No member "x" exists, so nothing is removed and the call returns false.
  EXPECT_FALSE(json.removeMember("x.y"));
}

TEST(JsonObjectChange, NumbersAreWrittenWithThirteenDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double number;
    bool set;
    const char* json;  // getJsonText("n") afterwards
    double read;
  };
  // For example, 123456789012345 has fifteen digits; only thirteen are kept, giving
  // 123456789012300, and 1e-5 is written as 0.00001, without an exponent. Infinities and NaN are
  // refused, which leaves "old" in place.
  const Case cases[] = {
      {0.1, true, "0.1", 0.1},
      {1.0 / 3.0, true, "0.3333333333333", 0.3333333333333},
      {-42, true, "-42", -42},
      {123456789012345.0, true, "123456789012300", 123456789012300.0},
      {1e-5, true, "0.00001", 1e-5},
      {inf, false, "\"old\"", 0},
      {-inf, false, "\"old\"", 0},
      {std::nan(""), false, "\"old\"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    JsonObject json = parsed(R"({"n":"old"})");
    EXPECT_EQ(json.setNumber("n", c.number), c.set);
    EXPECT_EQ(json.getJsonText("n"), c.json);
    // When the set was refused, "n" still holds "old", which reads as 0.
    EXPECT_EQ(json.getNumber("n"), c.read);
  }
}

TEST(JsonObjectChange, GetNumberConvertsOrGivesZero) {
  JsonObject json =
      parsed(R"({"n":2.5,"s":"12","word":"abc","yes":true,"nul":null,"arr":[7],"o":{}})");
  // Strings are converted ("12" gives 12, "abc" gives 0), true gives 1, [7] gives 7, and objects,
  // null and missing paths give 0.
  const std::pair<const char*, double> cases[] = {
      {"n", 2.5},     {"s", 12},        {"word", 0}, {"yes", 1}, {"nul", 0},
      {"missing", 0}, {"missing.x", 0}, {"arr", 7},  {"o", 0},
  };
  for (const auto& [path, number] : cases) EXPECT_EQ(json.getNumber(path), number) << path;
}

TEST(JsonObjectChange, ValueTypesAndSizes) {
  JsonObject json =
      parsed(R"({"s":"x","a":[1,2,3],"o":{"k":1},"n":0,"b":false,"nul":null,"e":""})");
  struct Case {
    const char* path;
    int type;
    int size;
    bool exists;
  };
  // Type codes seen here: 6 string, 5 array, 4 object, 2 number, 1 boolean, 0 null or missing. A
  // path through a missing parent gives -1, and "" addresses the whole document. A null member
  // does not count as existing.
  const Case cases[] = {
      {"s", 6, 0, true}, {"a", 5, 3, true},        {"o", 4, 0, true},
      {"n", 2, 0, true}, {"b", 1, 0, true},        {"nul", 0, 0, false},
      {"e", 6, 0, true}, {"missing", 0, 0, false}, {"missing.x", -1, 0, false},
      {"", 4, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(json.valueType(c.path), c.type);
    EXPECT_EQ(json.arraySize(c.path), c.size);
    EXPECT_EQ(json.exists(c.path), c.exists);
  }
  json.setValue("fn", "function () {}", true);
  // A member holding a function reports type -1.
  EXPECT_EQ(json.valueType("fn"), -1);
}

TEST(JsonObjectChange, MemberNamesInOrderWithoutTheHelperMethods) {
  JsonObject json = parsed(gbk(R"({"z":1,"a":{"x":1,"y":2},"姓名":"n","arr":[1],"s":"t"})"));
  std::vector<Text> names{"stale"};
  // The stale entry is cleared first; names come in document order, including the non-ASCII one.
  EXPECT_EQ(json.memberNames(names), 5);
  EXPECT_EQ(names, (std::vector<Text>{"z", "a", gbk("姓名"), "arr", "s"}));
  EXPECT_EQ(json.memberNames(names, "a"), 2);
  EXPECT_EQ(names, (std::vector<Text>{"x", "y"}));
  // Arrays, strings and missing paths have no member names, so the result is 0 and the vector ends
  // up empty.
  EXPECT_EQ(json.memberNames(names, "arr"), 0);
  EXPECT_EQ(json.memberNames(names, "s"), 0);
  EXPECT_EQ(json.memberNames(names, "missing.x"), 0);
  EXPECT_TRUE(names.empty());
  json.setValue("fn", "function () {}", true);
  EXPECT_EQ(json.memberNames(names), 5);  // function members are left out
}

TEST(JsonObjectChange, LeafValuesDirectOrDepthFirst) {
  JsonObject json =
      parsed(R"({"a":"1","o":{"b":2,"p":{"c":true}},"d":"4","arr":["x",{"e":"y"}],"n":null})");
  std::vector<Text> values{"stale"};
  // Without depth only "a" and "d" count: null, the object and the array are left out.
  EXPECT_EQ(json.leafValues(values), 2);
  EXPECT_EQ(values, (std::vector<Text>{"1", "4"}));
  // Going depth first adds the nested values in document order, numbers and booleans as text,
  // array items included and null skipped.
  EXPECT_EQ(json.leafValues(values, "", true), 6);
  EXPECT_EQ(values, (std::vector<Text>{"1", "2", "true", "4", "x", "y"}));
}

TEST(JsonObjectChange, LeafValueHoldingTheSeparatorSplits) {
  JsonObject json;
  json.setValue("a", "");
  json.setValue("b", gbk("left[2020年7月20日20时0分0秒]right"));
  json.setValue("c", "");
  std::vector<Text> values;
  // An empty piece counts, except the one after the last separator.
  EXPECT_EQ(json.leafValues(values), 3);
  // The value in b is split at its bracketed part into "left" and "right"; a's empty value is
  // kept, c's is not.
  EXPECT_EQ(values, (std::vector<Text>{"", "left", "right"}));
}

TEST(JsonObjectChange, ArrayTextWithAndWithoutJson) {
  JsonObject json = parsed(R"({"arr":["s",5,true,{"k":"v"},null]})");
  struct Case {
    int index;
    const char* text;
    const char* json;
  };
  // Only a string item has plain text; with JSON every item is given, and index 9, past the end,
  // gives "" either way.
  const Case cases[] = {
      {0, "s", R"("s")"},      {1, "", "5"},    {2, "", "true"},
      {3, "", R"({"k":"v"})"}, {4, "", "null"}, {9, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(json.getArrayText(c.index, "arr"), c.text);
    EXPECT_EQ(json.getArrayText(c.index, "arr", true), c.json);
  }
}

TEST(JsonObjectChange, PartsAreIndependentObjects) {
  JsonObject json = parsed(R"({"o":{"k":"v","n":[1,2]},"arr":[{"i":0},{"i":1}]})");
  JsonObject part = json.getObject("o");
  EXPECT_EQ(part.toText(), json.getJsonText("o"));
  // The part has its own engine, not one shared with the document it came from.
  EXPECT_NE(part.getEngine(), json.getEngine());
  part.setValue("k", "changed");
  json.setValue("o.n", "gone");
  // Changing the part leaves the document unchanged, and changing the document leaves the part
  // unchanged.
  EXPECT_EQ(json.getText("o.k"), "v");
  EXPECT_EQ(part.getJsonText("n"), "[1,2]");

  JsonObject item = json.getArrayObject(1, "arr");
  EXPECT_EQ(item.toText(), R"({"i":1})");
  EXPECT_EQ(item.getNumber("i"), 1);

  JsonObject missing = json.getObject("nothing");
  // Even a missing path gives an object with an engine, but it reports that nothing exists and its
  // text is empty.
  EXPECT_NE(missing.getEngine(), nullptr);
  EXPECT_FALSE(missing.exists());
  EXPECT_EQ(missing.toText(), "");
}

}  // namespace
}  // namespace idr::test
