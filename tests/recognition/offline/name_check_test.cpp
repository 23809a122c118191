#include "recognition/offline/name_check.h"

#include <gtest/gtest.h>

#include "recognition/offline/utf8_text.h"
#include "text/encodings.h"

namespace idr::test {
namespace {

using offline::FieldCrop;
using offline::isWellFormedName;
using offline::judgeName;
using offline::NameDoubt;
using offline::RecognisedLine;

struct FormCase {
  const char* utf8;
  bool wellFormed;
  friend void PrintTo(const FormCase& c, std::ostream* out) { *out << '"' << c.utf8 << '"'; }
};

class NameForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(NameForm, LettersOfAnyScriptAndTheMiddleDot) {
  EXPECT_EQ(isWellFormedName(GetParam().utf8), GetParam().wellFormed) << GetParam().utf8;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameForm,
    ::testing::Values(
        FormCase{"张", true}, FormCase{"欧阳明轩", true}, FormCase{"王䶮", true},
        FormCase{"阿依古丽·买买提", true}, FormCase{"Anna", true}, FormCase{"", false},
        FormCase{"·张", false}, FormCase{"张·", false}, FormCase{"张··三", false},
        FormCase{"张3", false}, FormCase{"张 三", false}, FormCase{"张-三", false},
        FormCase{"张？", false},
        FormCase{"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", true},
        FormCase{"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一", false}));

RecognisedLine lineOf(std::initializer_list<std::pair<const char*, float>> characters) {
  RecognisedLine line;
  for (const auto& [utf8, confidence] : characters) line.characters.push_back({utf8, confidence});
  return line;
}

// Ink of `ems` Han characters set at 34 pixels.
FieldCrop inkOf(double ems) {
  FieldCrop crop;
  crop.inkHeight = 33;
  crop.inkWidth = static_cast<int>(ems * 34 - 3);
  return crop;
}

TEST(NameJudgement, AcceptsASureReadThatFitsItsInk) {
  const auto verdict = judgeName(lineOf({{"张", 0.99f}, {"伟", 0.97f}}), inkOf(2));
  EXPECT_EQ(verdict.doubt, NameDoubt::none);
  EXPECT_EQ(verdict.name, textFromUtf8("张伟"));
}

TEST(NameJudgement, RefusesWhatItCannotVouchFor) {
  // One unsure character spoils the name.
  EXPECT_EQ(judgeName(lineOf({{"龙", 0.99f}, {"肿", 0.77f}}), inkOf(2)).doubt,
            NameDoubt::lowConfidence);
  // A character the dictionary lacks was dropped: the ink is a character wider than the read.
  const auto dropped = judgeName(lineOf({{"林", 0.999f}}), inkOf(2));
  EXPECT_EQ(dropped.doubt, NameDoubt::inkDisagrees);
  EXPECT_TRUE(dropped.name.empty());
  EXPECT_EQ(dropped.readUtf8, "林");
  // Stray marks read as an extra character.
  EXPECT_EQ(judgeName(lineOf({{"李", 0.99f}, {"娜", 0.99f}, {"一", 0.95f}}), inkOf(2)).doubt,
            NameDoubt::inkDisagrees);
  EXPECT_EQ(judgeName(lineOf({{"李", 0.99f}, {"1", 0.99f}}), inkOf(1.6)).doubt,
            NameDoubt::notAName);
  EXPECT_EQ(judgeName(RecognisedLine{}, inkOf(2)).doubt, NameDoubt::nothingRead);
}

TEST(NameJudgement, RefusesANameWhoseInkRunsOnBeyondItsPlace) {
  // A card straightened a little off cuts the first character of 孔明 at the area's side: the
  // rest reads surely as 明, and the ink cut with it is as wide as 明.
  FieldCrop cut = inkOf(1.2);
  cut.reachesSide = true;
  const auto verdict = judgeName(lineOf({{"明", 0.999f}}), cut);
  EXPECT_EQ(verdict.doubt, NameDoubt::cutOff);
  EXPECT_TRUE(verdict.name.empty());
  EXPECT_EQ(verdict.readUtf8, "明");
}

TEST(NameJudgement, TheCallerSetsHowSureEveryCharacterMustBe) {
  // 细 read at 0.95 for a character the recogniser lacks: sure enough by default, not for a
  // caller that asks more before it takes a name without a second look.
  const auto line = lineOf({{"司", 0.995f}, {"马", 1.0f}, {"细", 0.95f}});
  EXPECT_EQ(judgeName(line, inkOf(3)).doubt, NameDoubt::none);
  const auto strict = judgeName(line, inkOf(3), 0.98f);
  EXPECT_EQ(strict.doubt, NameDoubt::lowConfidence);
  EXPECT_TRUE(strict.name.empty());
  EXPECT_EQ(strict.readUtf8, "司马细");
}

TEST(NameJudgement, AFirstReadWithALookAlikeIsDoubtedHoweverSure) {
  // A scan of 邵乐赟 read as 邵乐赞, every character above 0.98: the recogniser lacks 赟. The first
  // read is doubted, so that further looks decide; they confirm a read and judge it as it is.
  const auto line = lineOf({{"邵", 0.997f}, {"乐", 0.999f}, {"赞", 0.987f}});
  const auto first = judgeName(line, inkOf(3), 0.98f, offline::LookAlikes::doubted);
  EXPECT_EQ(first.doubt, NameDoubt::lookAlike);
  EXPECT_TRUE(first.name.empty());
  EXPECT_EQ(first.readUtf8, "邵乐赞");
  EXPECT_EQ(judgeName(line, inkOf(3), 0.95f).doubt, NameDoubt::none);
  // A name without one is taken on its first read.
  EXPECT_EQ(judgeName(lineOf({{"邵", 0.997f}, {"乐", 0.999f}, {"宁", 0.987f}}), inkOf(3), 0.98f,
                      offline::LookAlikes::doubted)
                .doubt,
            NameDoubt::none);
}

TEST(NameJudgement, RefusesWhatStandsBesideANameOnTheCard) {
  // Read surely and as wide as its ink, and still no name: a label, a sex, an ethnic group, or
  // a label with its field when the crop slid onto the next line.
  for (const char* word :
       {"男", "女", "姓名", "名", "性别", "民族", "出生", "住址", "公民身份号码", "号码", "汉",
        "汉族", "维吾尔", "柯尔克孜族", "民族汉", "性别男", "姓名张伟", "名郭秀", "名董豪雨东"}) {
    RecognisedLine line;
    int ems = 0;
    for (const char32_t cp : offline::codePoints(word)) {
      line.characters.push_back({offline::toUtf8(cp), 0.99f});
      ++ems;
    }
    const auto verdict = judgeName(line, inkOf(ems));
    EXPECT_EQ(verdict.doubt, NameDoubt::cardWord) << word;
    EXPECT_TRUE(verdict.name.empty()) << word;
  }
  // Names that share characters with those words are names.
  EXPECT_EQ(judgeName(lineOf({{"汉", .99f}, {"生", .99f}}), inkOf(2)).doubt, NameDoubt::none);
  EXPECT_EQ(judgeName(lineOf({{"白", .99f}, {"男", .99f}}), inkOf(2)).doubt, NameDoubt::none);
}

TEST(NameJudgement, RefusesATraditionalFormTheCardWouldNotPrint) {
  // 𬱖 is not among the recogniser's characters: it reads the traditional 頔, and is sure.
  EXPECT_EQ(judgeName(lineOf({{"罗", .99f}, {"刚", .99f}, {"頔", .99f}}), inkOf(3)).doubt,
            NameDoubt::traditionalForm);
  // Forms that names keep in simplified writing are names.
  EXPECT_EQ(judgeName(lineOf({{"於", .99f}, {"明", .99f}}), inkOf(2)).doubt, NameDoubt::none);
  EXPECT_EQ(judgeName(lineOf({{"李", .99f}, {"昇", .99f}}), inkOf(2)).doubt, NameDoubt::none);
}

TEST(NameJudgement, MiddleDotLookAlikesBecomeTheMiddleDot) {
  // "阿依·买买提" read with a bullet: 5 Han characters and a dot of about half an em.
  const auto verdict = judgeName(
      lineOf({{"阿", .99f}, {"依", .99f}, {"•", .99f}, {"买", .99f}, {"买", .99f}, {"提", .99f}}),
      inkOf(5.45));
  EXPECT_EQ(verdict.doubt, NameDoubt::none);
  EXPECT_EQ(verdict.name, textFromUtf8("阿依·买买提"));
}

// Faces fill their ems to different depths and set the middle dot at different widths, so the
// ink of a longer name strays further from its characters' sum; a dropped or an added character
// still changes it by a whole em.
TEST(NameJudgement, TheInkMayStrayByAShareOfTheNamesLength) {
  const struct {
    const char* read;
    double inkEms;
    NameDoubt doubt;
  } cases[] = {
      {"李明华", 3.4, NameDoubt::none},
      {"欧阳志远", 4.45, NameDoubt::none},
      {"热合曼·迪丽", 6.0, NameDoubt::none},     // a dot as wide as a Han character
      {"热合曼·迪丽", 5.2, NameDoubt::none},     // a narrow one
      {"欧阳志", 4.0, NameDoubt::inkDisagrees},  // 远 dropped
      {"李明华", 4.0, NameDoubt::inkDisagrees},
      {"李明", 3.0, NameDoubt::inkDisagrees},
      {"热合曼·迪", 6.0, NameDoubt::inkDisagrees},
  };
  for (const auto& c : cases) {
    RecognisedLine line;
    for (const char32_t cp : offline::codePoints(c.read))
      line.characters.push_back({offline::toUtf8(cp), 0.99f});
    EXPECT_EQ(judgeName(line, inkOf(c.inkEms)).doubt, c.doubt) << c.read << " " << c.inkEms;
  }
}

// On a faint scan the name's ink is a quarter shorter than its characters: the em is then the
// smallest the card prints a name at, not the ink's height, and a dropped character still shows.
TEST(NameJudgement, TheEmIsNoSmallerThanTheCardPrintsANameAt) {
  const struct {
    const char* read;
    int inkWidth, inkHeight;
    NameDoubt doubt;
  } cases[] = {
      {"何琳博", 101, 25, NameDoubt::none},          // 43 px on a 1,000 px card
      {"徐洋思", 102, 25, NameDoubt::none},          // 44 px
      {"迪丽·迪丽", 151, 22, NameDoubt::none},       // 39 px
      {"欧阳志", 140, 25, NameDoubt::inkDisagrees},  // 远 dropped, at 38 px
      {"李明", 102, 25, NameDoubt::inkDisagrees},
      {"李明华", 70, 25, NameDoubt::inkDisagrees},  // a character read where none is printed
      // Ink taller than any name the card prints: the em stays at the largest.
      {"李明", 125, 60, NameDoubt::inkDisagrees},
  };
  for (const auto& c : cases) {
    RecognisedLine line;
    for (const char32_t cp : offline::codePoints(c.read))
      line.characters.push_back({offline::toUtf8(cp), 0.99f});
    FieldCrop crop;
    crop.inkWidth = c.inkWidth;
    crop.inkHeight = c.inkHeight;
    EXPECT_EQ(judgeName(line, crop).doubt, c.doubt) << c.read << " " << c.inkWidth;
  }
}

// The dot between two parts of a name is a mark the recogniser is seldom sure of; it needs only
// to be more likely than not, while every letter keeps the caller's bar.
TEST(NameJudgement, TheMiddleDotNeedsLessCertaintyThanTheLetters) {
  const auto withDot = [](float dot, float letter) {
    return judgeName(lineOf({{"迪", .99f}, {"丽", letter}, {"·", dot}, {"迪", .99f}, {"丽", .99f}}),
                     inkOf(4.7), 0.98f);
  };
  EXPECT_EQ(withDot(0.8f, 0.99f).doubt, NameDoubt::none);
  EXPECT_EQ(withDot(0.4f, 0.99f).doubt, NameDoubt::lowConfidence);
  EXPECT_EQ(withDot(0.99f, 0.9f).doubt, NameDoubt::lowConfidence);
}

TEST(NameJudgement, NeverTurnsACharacterIntoAQuestionMark) {
  // Whether the internal code page holds 䶮 or not, the name is either exact or refused.
  const auto verdict = judgeName(lineOf({{"王", 0.99f}, {"䶮", 0.99f}}), inkOf(2));
  if (verdict.doubt == NameDoubt::none) {
    EXPECT_EQ(textToUtf8(verdict.name).str(), "王䶮");
  } else {
    EXPECT_EQ(verdict.doubt, NameDoubt::notRepresentable);
    EXPECT_TRUE(verdict.name.empty());
  }
  EXPECT_FALSE(verdict.name.contains("?"));
}

}  // namespace
}  // namespace idr::test
