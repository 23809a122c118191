/*
 * Tests how a run plan recorded during a preview steers the later applying run, and how card rows
 * are reduced to distinct card files. A RecordingCardReader passes each picture to an engine and
 * stores the reading into plan.readings. A PlannedCardReader then answers a known picture from
 * those readings or asks the engine again, so CountingEngine's read count shows which pictures
 * reached the engine twice. A plan person with a confirmed name replaces a name in doubt for that
 * card only, and nameDoubtOf decides when such a confirmation is offered.
 */
#include "workflow/run_plan.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "person_tree.h"
#include "temp_dir.h"
#include "text/encodings.h"
#include "workflow/card_recognition.h"
#include "workflow/card_rows.h"

namespace idr::test {
namespace {

// An engine that answers with a set reading and counts what it is asked.
class CountingEngine final : public CardReader {
 public:
  // The reading every call returns, whatever picture it is given; tests set it before reading.
  CardReading answer;
  // Incremented on each call, so a test can tell a reading answered from the plan from one the
  // engine made again.
  int reads = 0;
  CardReading read(const Bytes&, const StopFlag&) override {
    ++reads;
    return answer;
  }
};

// Only failure, number and name are set; every other field keeps CardReading's defaults.
CardReading readingOf(ReadFailure failure, const char* number, const char* name) {
  CardReading reading;
  reading.failure = failure;
  reading.number = number;
  reading.name = name;
  return reading;
}

// Each failure kind goes through a preview and then an apply. Readings about the card itself
// (none, needsReview, notACard) are reused, so the engine reads once. The others are read again,
// so it reads twice.
TEST(RunPlan, KeepsWhatTheCardSaidAndReadsAgainWhatTheMomentSaid) {
  const StopFlag stop;
  const Bytes card("card picture");
  struct Case {
    ReadFailure failure;
    bool kept;
  } cases[] = {
      {ReadFailure::none, true},         {ReadFailure::needsReview, true},
      {ReadFailure::notACard, true},     {ReadFailure::network, false},
      {ReadFailure::rateLimit, false},   {ReadFailure::quota, false},
      {ReadFailure::refusedKeys, false}, {ReadFailure::cancelled, false},
  };
  for (const Case& c : cases) {
    // The failure's integer value labels any failing expectation, so the case at fault can be
    // told.
    SCOPED_TRACE(static_cast<int>(c.failure));
    CountingEngine engine;
    engine.answer = readingOf(c.failure, "11010519491231002X", "张三");
    RunPlan plan;
    // The preview stores into plan.readings, which the apply reader below consults for the same
    // picture bytes.
    RecordingCardReader preview(engine, plan.readings);
    preview.read(card, stop);
    PlannedCardReader apply(plan, engine);
    // Whether reused or read again, the failure the engine gave comes back unchanged.
    EXPECT_EQ(apply.read(card, stop).failure, c.failure);
    EXPECT_EQ(engine.reads, c.kept ? 1 : 2);
    // Another picture (a card changed since the preview) is always read.
    apply.read(Bytes("changed picture"), stop);
    // The changed picture adds exactly one engine read in every case, kept or not.
    EXPECT_EQ(engine.reads, c.kept ? 2 : 3);
  }
}

// Both cards read needsReview with an empty name, but only 甲's card has a plan person with a
// confirmed name.
TEST(RunPlan, ANameTheUserTypedReplacesTheOneInDoubtForThatCardOnly) {
  TempDir dir;
  writePerson(dir.path(), {"甲", "11010519491231002X", "模糊"});
  writePerson(dir.path(), {"乙", "110105194912310038", "模糊"});
  // card and other are the card picture files, named kIdName, inside each person's folder.
  const Text card = textPath(dir.path() / u8Path("甲") / u8Path(kIdName));
  const Text other = textPath(dir.path() / u8Path("乙") / u8Path(kIdName));
  const StopFlag stop;

  CountingEngine engine;
  engine.answer = readingOf(ReadFailure::needsReview, "11010519491231002X", "");
  RunPlan plan;
  RecordingCardReader preview(engine, plan.readings);
  // Both pictures pass through the preview here, giving the two engine reads counted at the end.
  readCardPicture(card, preview, stop);
  readCardPicture(other, preview, stop);
  PlannedPerson person;
  person.card = card;
  // userMayConfirm together with a confirmedName is what the apply reader needs before it
  // substitutes the name.
  person.nameDoubt = NameDoubt::userMayConfirm;
  person.confirmedName = textFromUtf8("张三");
  plan.persons.push_back(person);

  PlannedCardReader apply(plan, engine);
  const CardPictureRead confirmed = readCardPicture(card, apply, stop);
  // The confirmed reading counts as ok although the engine said needsReview; its reason is printed
  // if it doesn't.
  EXPECT_TRUE(confirmed.reading.ok()) << utf8(confirmed.reading.reason);
  EXPECT_EQ(utf8(confirmed.reading.name), "张三");
  // confirmedNameMark gives a mark for a user-confirmed name, and an empty text for the untouched
  // reading below.
  EXPECT_EQ(utf8(confirmedNameMark(confirmed.reading)), "（人工确认）");
  const CardPictureRead untouched = readCardPicture(other, apply, stop);
  EXPECT_EQ(untouched.reading.failure, ReadFailure::needsReview);
  EXPECT_TRUE(confirmedNameMark(untouched.reading).empty());
  // Still two reads, both from the preview: the apply answered both cards from the plan.
  EXPECT_EQ(engine.reads, 2);
}

// A name is offered for confirmation on needsReview, incomplete, or a badReply whose name is 王5,
// and only with the number 11010519491231002X. The same failures with a number that differs in its
// last character, a badReply with 王五, a network failure, or success give none.
TEST(RunPlan, TheNameIsInDoubtOnlyWhenTheNumberHoldsUp) {
  struct Case {
    CardReading reading;
    NameDoubt doubt;
  } cases[] = {
      {readingOf(ReadFailure::needsReview, "11010519491231002X", ""), NameDoubt::userMayConfirm},
      {readingOf(ReadFailure::incomplete, "11010519491231002X", ""), NameDoubt::userMayConfirm},
      {readingOf(ReadFailure::badReply, "11010519491231002X", "王5"), NameDoubt::userMayConfirm},
      // The birth date disagreed, not the name.
      {readingOf(ReadFailure::badReply, "11010519491231002X", "王五"), NameDoubt::none},
      {readingOf(ReadFailure::needsReview, "110105194912310021", ""), NameDoubt::none},
      {readingOf(ReadFailure::network, "11010519491231002X", ""), NameDoubt::none},
      {readingOf(ReadFailure::none, "11010519491231002X", "王五"), NameDoubt::none},
  };
  for (const Case& c : cases) {
    // Number and name label a failing case.
    SCOPED_TRACE(utf8(c.reading.number) + " " + utf8(c.reading.name));
    EXPECT_EQ(nameDoubtOf(c.reading), c.doubt);
  }
}

// distinctCards drops the portrait row, the repeats of a and b and viaLink, which reaches a's file
// through a link. gone does not exist, yet it is kept once. The result keeps first-seen order: a,
// b, gone.
TEST(CardRows, EachCardFileOnceHoweverOftenItIsListed) {
  TempDir dir;
  writePerson(dir.path() / "root", {"甲", "11010519491231002X", "张三"});
  writePerson(dir.path() / "root", {"乙", "110105194912310038", "李四"});
  // The link points at 甲's folder, so viaLink names a's file by another path.
  std::filesystem::create_directory_symlink(dir.path() / "root" / u8Path("甲"),
                                            dir.path() / "link");
  const Text a = textPath(dir.path() / "root" / u8Path("甲") / u8Path(kIdName));
  const Text b = textPath(dir.path() / "root" / u8Path("乙") / u8Path(kIdName));
  const Text viaLink = textPath(dir.path() / "link" / u8Path(kIdName));
  const Text gone = textPath(dir.path() / "gone" / u8Path(kIdName));
  const Text portrait = textPath(dir.path() / "root" / u8Path("甲") / u8Path(kPortraitName));
  const std::vector<Text> rows{a, portrait, b, a, viaLink, gone, b, gone};
  EXPECT_EQ(distinctCards(rows, RunOptions{}), (std::vector<Text>{a, b, gone}));
}

}  // namespace
}  // namespace idr::test
