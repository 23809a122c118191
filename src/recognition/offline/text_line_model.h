#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "text/bytes.h"
#include "text/text.h"

namespace idr::offline {

// One character of a recognised line, with how sure the recogniser was of it: the highest
// probability it gave the character over the frames that make it up.
struct RecognisedCharacter {
  std::string utf8;
  float confidence = 0;
};

struct RecognisedLine {
  std::vector<RecognisedCharacter> characters;

  std::string utf8() const;
  float lowestConfidence() const;  // 0 for an empty line
};

// The text-line recogniser (PP-OCRv4, CTC) run by OpenCV's DNN module: one file per input width,
// since a net must keep its input shape. Shared by every reader thread: each read borrows a net
// of the width it needs from a small pool and creates one when all are busy.
class TextLineModel {
 public:
  // File names inside the model folder.
  static constexpr const char* kCharacterFile = "ppocr_keys_v1.txt";
  static const std::vector<int>& widths();  // 160, 320, 480
  static Text modelFileName(int width);     // "rec-320.onnx"

  struct Loaded;
  // Loads every file from `folder`, each checked against its pinned SHA-256 first: a character
  // list with two entries swapped, or a net that reads every card as one person, is refused
  // rather than believed. On failure the reason names the file.
  static Loaded load(const Text& folder);

  ~TextLineModel();
  // Reads one line of text. The net is the narrowest that holds the line scaled to 48 pixels
  // high, but at least `minWidth` wide: a wider net sees the line with more padding, a second
  // opinion for a doubtful read.
  RecognisedLine read(const cv::Mat& lineBgr, int minWidth = 0) const;
  // Reads several short lines in as few runs of the net as hold them: the lines stand side by
  // side, a gap apart, and the frames over each line make its read. A run of the net costs
  // about the same whether its width is filled or padded. One result per line, in order.
  std::vector<RecognisedLine> readSideBySide(const std::vector<cv::Mat>& linesBgr) const;

 private:
  struct Shape;
  TextLineModel() = default;
  const Shape& narrowestHolding(int scaledWidth, int minWidth) const;
  // Runs the net on lines already scaled to its height, set left to right from x = 0 with
  // `gap` pixels between them; one read per line, from the frames over it.
  std::vector<RecognisedLine> run(const Shape& shape, const std::vector<cv::Mat>& scaled,
                                  int gap) const;

  std::vector<std::string> characters_;  // index 0 is the CTC blank
  std::vector<std::unique_ptr<Shape>> shapes_;
};

// Why a model folder could not be loaded.
enum class ModelLoadFailure {
  none,
  missing,   // a file is not there: the models may be in another folder
  altered,   // a file is there but is not the one fetch-models makes (damaged or replaced)
  tooLarge,  // a net's file is larger than any of the nets
  mismatch,  // a net's classes are not the character list's
  unusable,  // a file has the pinned content yet cannot be run (not OpenCV's)
};

struct TextLineModel::Loaded {
  std::shared_ptr<TextLineModel> model;  // empty on failure
  ModelLoadFailure failure = ModelLoadFailure::none;
  Text file;  // the file that failed
};

}  // namespace idr::offline
