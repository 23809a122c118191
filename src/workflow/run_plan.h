#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "recognition/card_reader.h"
#include "text/text.h"
#include "workflow/run_observer.h"
#include "workflow/run_options.h"

namespace idr {

// What a preview read, by the SHA-256 of the picture the engine was given: a card whose file is
// unchanged gives the same picture again, so its reading can be reused instead of paid for twice.
// Filled by the preview's worker, read by the run that applies the plan.
class PlanReadings {
 public:
  void keep(const std::string& pictureHash, const CardReading& reading);
  std::optional<CardReading> find(const std::string& pictureHash) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, CardReading> readings_;
};

// One person of a preview: what the run would do with their folder.
struct PlannedPerson {
  Text card;
  Text portrait;
  Text number;
  Text name;
  Text newPath;
  PersonOutcome outcome = PersonOutcome::failed;
  Text reason;
  NameDoubt nameDoubt = NameDoubt::none;
  Text confirmedName;  // typed by the user for a name in doubt; empty: none
};

// A preview's outcome, which a run can apply without reading the cards again: the rows and the
// options it was made with, each person, and the readings behind them.
struct RunPlan {
  std::vector<Text> rows;
  RunOptions options;
  std::vector<PlannedPerson> persons;
  std::shared_ptr<PlanReadings> readings = std::make_shared<PlanReadings>();
};

// The SHA-256 of the picture file a recognition of the card at `path` gives the engine; empty
// when the file cannot be read or is too large for a picture.
std::string cardPictureHash(const Text& path);

// Reads with `engine` and keeps each reading a plan may stand on (a passing fault, such as a
// network error or a used-up quota, is not kept: that card is read again).
class RecordingCardReader final : public CardReader {
 public:
  RecordingCardReader(CardReader& engine, std::shared_ptr<PlanReadings> into)
      : engine_(engine), into_(std::move(into)) {}
  CardReading read(const Bytes& picture, const StopFlag& stop) override;

 private:
  CardReader& engine_;
  std::shared_ptr<PlanReadings> into_;
};

// Answers from a plan for a picture it has read, with the names the user confirmed, and asks
// `engine` for any other (a card changed since the preview). Builds its answers on the thread
// that makes it: that reads the cards whose names were confirmed.
class PlannedCardReader final : public CardReader {
 public:
  PlannedCardReader(const RunPlan& plan, CardReader& engine);
  CardReading read(const Bytes& picture, const StopFlag& stop) override;

 private:
  std::shared_ptr<PlanReadings> readings_;
  std::map<std::string, CardReading> confirmed_;
  CardReader& engine_;
};

// Whether a checked reading failed over its name alone, with a number that holds up, so that
// the user may type the name.
NameDoubt nameDoubtOf(const CardReading& checked);

// Put after a success whose name the user confirmed; empty otherwise.
Text confirmedNameMark(const CardReading& reading);

}  // namespace idr
