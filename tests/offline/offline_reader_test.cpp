/*
 * Checks the offline card reader against generated card pictures listed in truth.tsv files. Number
 * and name must match on upright and upside-down cards, and a name with characters outside the
 * recogniser's dictionary must go to review. Non-pictures and blank photos must be refused, a
 * raised stop flag must cancel the read, and missing or broken model files must be reported with
 * their paths. One engine, built from the models folder before the first fixture test and deleted
 * after the last, serves every fixture test. Each of those tests reads picture files through it
 * with a shared stop flag.
 */
#include "recognition/offline/offline_card_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "picture/jpeg_codec.h"
#include "platform/files.h"
#include "recognition/identity_number.h"
#include "temp_dir.h"
#include "text/encodings.h"

namespace idr {
namespace {

// Both folders come from preprocessor definitions supplied by the build.
const std::string kCards = IDR_TEST_CARDS;
const std::string kModels = IDR_TEST_MODELS;

struct CardTruth {
  std::string file, number, name, kind;
};

// Skips the header row, then splits each line on tabs in the order file, level, number, name,
// kind. The level is read and discarded, and a row with fewer fields leaves its later members
// empty. A missing file yields no rows, which the checked counts in two tests catch.
std::vector<CardTruth> readTruth(const std::string& folder) {
  std::ifstream in(folder + "/truth.tsv");
  std::vector<CardTruth> rows;
  std::string line, level, upsideDown;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CardTruth t;
    std::getline(fields, t.file, '\t');
    std::getline(fields, level, '\t');
    std::getline(fields, t.number, '\t');
    std::getline(fields, t.name, '\t');
    std::getline(fields, t.kind, '\t');
    rows.push_back(t);
  }
  return rows;
}

// One engine for the whole program: loading the models takes about a second.
class OfflineReader : public ::testing::Test {
 protected:
  // Built before the first test of the suite and kept in a static pointer, so every test shares
  // one loaded engine.
  static void SetUpTestSuite() {
    engine_ = new OfflineEngine(makeOfflineCardReader(textFromUtf8(kModels)));
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  // Each fixture test stops at once if the models did not load, and prints the engine's reason.
  void SetUp() override { ASSERT_TRUE(engine_->ok()) << engine_->reason; }

  // An unreadable file gives an empty picture. That is flagged, but the read still runs, so the
  // test also sees the reader's failure.
  CardReading readFile(const std::string& path) {
    const Bytes picture = readWholeFile(textFromUtf8(path));
    EXPECT_FALSE(picture.empty()) << path;
    return engine_->reader->read(picture, stop_);
  }

  static OfflineEngine* engine_;
  StopFlag stop_;
};

OfflineEngine* OfflineReader::engine_ = nullptr;

TEST_F(OfflineReader, ReadsNumberAndNameOfGeneratedCards) {
  const std::string folder = kCards + "/upright";
  int checked = 0;
  for (const auto& card : readTruth(folder)) {
    // Rows of kind outside-gbk belong to the next test.
    if (card.kind == "outside-gbk") continue;
    const CardReading reading = readFile(folder + "/" + card.file);
    EXPECT_TRUE(reading.ok()) << card.file << ": " << reading.reason;
    EXPECT_EQ(reading.number, Text(card.number)) << card.file;
    EXPECT_EQ(reading.name, textFromUtf8(card.name)) << card.file;
    ++checked;
  }
  EXPECT_EQ(checked, 6);  // three names, each clean and mild
}

TEST_F(OfflineReader, RefusesANameWithACharacterOutsideItsDictionary) {
  // 䶮 and 𫖯 are not among the recogniser's characters: it drops or swaps them, so the name
  // must go to a person, never onto a portrait.
  const std::string folder = kCards + "/upright";
  int checked = 0;
  for (const auto& card : readTruth(folder)) {
    if (card.kind != "outside-gbk") continue;
    const CardReading reading = readFile(folder + "/" + card.file);
    EXPECT_EQ(reading.failure, ReadFailure::needsReview) << card.file;
    // The reason must begin with the fixed prefix that marks a name for review.
    EXPECT_TRUE(reading.reason.startsWith(textFromUtf8("姓名需人工确认"))) << reading.reason;
    EXPECT_TRUE(reading.name.empty()) << reading.name;
    // The number is still right, and so is what the reason shows of the surname.
    EXPECT_EQ(reading.number, Text(card.number));
    // substr(0, 3) takes the first three UTF-8 bytes, which is exactly one ideograph: the first
    // character of the name.
    EXPECT_TRUE(reading.reason.contains(textFromUtf8(card.name.substr(0, 3)))) << reading.reason;
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

TEST_F(OfflineReader, ReadsACardPhotographedUpsideDown) {
  const std::string folder = kCards + "/turned";
  for (const auto& card : readTruth(folder)) {
    const CardReading reading = readFile(folder + "/" + card.file);
    EXPECT_TRUE(reading.ok()) << card.file << ": " << reading.reason;
    EXPECT_EQ(reading.number, Text(card.number));
    EXPECT_EQ(reading.name, textFromUtf8(card.name));
  }
}

TEST_F(OfflineReader, PicturesThatAreNoCard) {
  // Not a picture at all.
  EXPECT_EQ(engine_->reader->read(Bytes(std::string("not a picture")), stop_).failure,
            ReadFailure::badPicture);
  EXPECT_EQ(engine_->reader->read(Bytes(), stop_).failure, ReadFailure::badPicture);
  // A picture of absurd proportions is refused, not a crash.
  const RgbImage strip{4000, 2, std::vector<std::uint8_t>(4000 * 2 * 3, 200)};
  const ReadFailure stripFailure = engine_->reader->read(encodeJpeg(strip, 80), stop_).failure;
  // A strip 4000 wide and 2 high may be refused either as a bad picture or as no card, so both are
  // accepted.
  EXPECT_TRUE(stripFailure == ReadFailure::badPicture || stripFailure == ReadFailure::notACard);
  // A plain grey photograph: no card, no number, nothing renamed.
  const RgbImage grey{640, 480, std::vector<std::uint8_t>(640 * 480 * 3, 128)};
  const CardReading reading = engine_->reader->read(encodeJpeg(grey, 80), stop_);
  EXPECT_EQ(reading.failure, ReadFailure::notACard);
  EXPECT_TRUE(reading.number.empty());
}

// The flag is raised before the read starts, so the reader must report cancellation instead of a
// reading.
TEST_F(OfflineReader, ARaisedStopFlagEndsTheRead) {
  const std::string folder = kCards + "/upright";
  const Bytes picture = readWholeFile(textFromUtf8(folder + "/" + readTruth(folder)[0].file));
  StopFlag stop;
  stop.request();
  EXPECT_EQ(engine_->reader->read(picture, stop).failure, ReadFailure::cancelled);
}

// With an empty temporary folder, creation fails with engineMissing and a reason naming that
// folder. A reader is still returned, and each read gives back the same failure and reason.
TEST(OfflineEngineModels, MissingModelsNameWhereTheEngineLooked) {
  idr::test::TempDir empty;
  const Text folder = textFromUtf8(empty.str());
  const OfflineEngine engine = makeOfflineCardReader(folder);
  EXPECT_FALSE(engine.ok());
  EXPECT_EQ(engine.failure, ReadFailure::engineMissing);
  EXPECT_TRUE(engine.reason.contains(folder)) << engine.reason;
  // The reader still answers, every time with the same reason.
  ASSERT_TRUE(engine.reader);
  StopFlag stop;
  const CardReading reading = engine.reader->read(Bytes(std::string("x")), stop);
  EXPECT_EQ(reading.failure, ReadFailure::engineMissing);
  EXPECT_EQ(reading.reason, engine.reason);
}

// Three valid model files are copied and rec-480.onnx is replaced by bytes that are no model. The
// reason must name that exact path.
TEST(OfflineEngineModels, ABrokenModelFileIsNamed) {
  idr::test::TempDir folder;
  const Text models = textFromUtf8(kModels);
  const Text copy = textFromUtf8(folder.str());
  for (const char* name : {"ppocr_keys_v1.txt", "rec-160.onnx", "rec-320.onnx"}) {
    ASSERT_TRUE(writeFileAtomically(copy + "/" + name, readWholeFile(models + "/" + name)));
  }
  ASSERT_TRUE(writeFileAtomically(copy + "/rec-480.onnx", Bytes(std::string("not a model"))));
  const OfflineEngine engine = makeOfflineCardReader(copy);
  EXPECT_EQ(engine.failure, ReadFailure::engineMissing);
  EXPECT_TRUE(engine.reason.contains(copy + "/rec-480.onnx")) << engine.reason;
}

// Two folders, in order: one ending in share/idcard-renamer/models that is not under /usr/share,
// then the fixed system folder.
TEST(OfflineEngineModels, DefaultFoldersStartBesideTheProgram) {
  const auto folders = defaultModelFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_TRUE(folders[0].endsWith("/share/idcard-renamer/models")) << folders[0];
  EXPECT_FALSE(folders[0].startsWith("/usr/share"));
  EXPECT_EQ(folders[1], Text("/usr/share/idcard-renamer/models"));
}

}  // namespace
}  // namespace idr
