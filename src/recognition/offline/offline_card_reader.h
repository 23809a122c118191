#pragma once

#include <memory>
#include <vector>

#include "recognition/card_reader.h"
#include "text/text.h"

namespace idr {

// The offline engine: finds the card in the photograph, straightens it, cuts the name and the
// number at their fixed places and reads each with the PP-OCRv4 text recogniser through
// OpenCV. Nothing leaves the machine. The number must pass the citizen-number checks; a name
// the engine is not sure of is refused as needsReview ("姓名需人工确认") with what it read.

// Where the engine looks for its models when no folder is given, in order:
// <program folder>/../share/idcard-renamer/models, then /usr/share/idcard-renamer/models.
std::vector<Text> defaultModelFolders();

struct OfflineEngine {
  // Always usable: when the models are missing, every read ends as engineMissing with `problem`.
  std::shared_ptr<CardReader> reader;
  ReadFailure failure = ReadFailure::none;  // none or engineMissing
  ReadProblem problem;  // which file is missing or damaged: every file looked for when missing
  Text modelFolder;     // where the models were found

  bool ok() const { return failure == ReadFailure::none; }
};

// Whether one of defaultModelFolders() holds every model file the engine loads.
bool offlineModelsInstalled();

// Loads the models from `modelFolder`, or from the first of defaultModelFolders() that holds
// them when it is empty. Takes about half a second.
OfflineEngine makeOfflineCardReader(const Text& modelFolder = {},
                                    CardFields fields = CardFields::all);

}  // namespace idr
