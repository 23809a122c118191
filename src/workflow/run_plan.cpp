#include "workflow/run_plan.h"

#include "picture/picture_file.h"
#include "platform/content_hash.h"
#include "recognition/identity_number.h"
#include "recognition/person_name.h"
#include "workflow/captions.h"

namespace idr {

namespace {

std::string hashOf(const Bytes& picture) {
  return sha256Hex(picture.view());
}

// A reading worth keeping says something about the card itself, not about the moment it was
// read at.
bool standsForTheCard(const CardReading& reading) {
  switch (reading.failure) {
    case ReadFailure::none:
    case ReadFailure::needsReview:
    case ReadFailure::incomplete:
    case ReadFailure::badReply:
    case ReadFailure::notACard:
      return true;
    default:
      return false;
  }
}

}  // namespace

void PlanReadings::keep(const std::string& pictureHash, const CardReading& reading) {
  const std::lock_guard guard(lock_);
  readings_[pictureHash] = reading;
}

std::optional<CardReading> PlanReadings::find(const std::string& pictureHash) const {
  const std::lock_guard guard(lock_);
  const auto found = readings_.find(pictureHash);
  if (found == readings_.end()) return std::nullopt;
  return found->second;
}

std::string cardPictureHash(const Text& path) {
  const PictureFile file = readPictureFile(path);
  if (!file.verdict.ok()) return {};
  return hashOf(file.bytes);
}

CardReading RecordingCardReader::read(const Bytes& picture, const StopFlag& stop) {
  CardReading reading = engine_.read(picture, stop);
  if (standsForTheCard(reading)) into_->keep(hashOf(picture), reading);
  return reading;
}

PlannedCardReader::PlannedCardReader(const RunPlan& plan, CardReader& engine)
    : readings_(plan.readings), engine_(engine) {
  for (const PlannedPerson& person : plan.persons) {
    if (person.confirmedName.empty() || person.nameDoubt != NameDoubt::userMayConfirm) continue;
    const std::string hash = cardPictureHash(person.card);
    if (hash.empty()) continue;
    std::optional<CardReading> reading = readings_->find(hash);
    if (!reading) continue;  // the card changed: it is read again, and its name is in doubt again
    // The number stays as read; the run checks it, and the typed name, as it checks any reading.
    reading->name = person.confirmedName;
    reading->failure = ReadFailure::none;
    reading->reason = {};
    reading->nameSource = NameSource::user;
    confirmed_[hash] = *reading;
  }
}

CardReading PlannedCardReader::read(const Bytes& picture, const StopFlag& stop) {
  const std::string hash = hashOf(picture);
  if (const auto found = confirmed_.find(hash); found != confirmed_.end()) return found->second;
  if (std::optional<CardReading> planned = readings_->find(hash)) return *planned;
  return engine_.read(picture, stop);
}

NameDoubt nameDoubtOf(const CardReading& checked) {
  if (checked.number.empty() || checkIdentityNumber(checked.number) != NumberCheck::valid)
    return NameDoubt::none;
  switch (checked.failure) {
    case ReadFailure::needsReview:
      return NameDoubt::userMayConfirm;
    case ReadFailure::incomplete:
      return checked.name.empty() ? NameDoubt::userMayConfirm : NameDoubt::none;
    case ReadFailure::badReply:
      // Failed although the number holds up: over the name, unless the name is fine too (then
      // the birth date or the number type disagreed).
      return checkPersonName(checked.name) != NameCheck::ok ? NameDoubt::userMayConfirm
                                                            : NameDoubt::none;
    default:
      return NameDoubt::none;
  }
}

Text confirmedNameMark(const CardReading& reading) {
  return reading.nameSource == NameSource::user ? captions::logNameConfirmed() : Text();
}

}  // namespace idr
