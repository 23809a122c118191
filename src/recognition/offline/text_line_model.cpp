#include "recognition/offline/text_line_model.h"

#include <algorithm>
#include <cmath>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/files.h"
#include "recognition/offline/depthwise_conv_layer.h"
#include "recognition/offline/model_pins.h"
#include "recognition/offline/pointwise_conv_layer.h"
#include "text/encodings.h"

namespace idr::offline {

namespace {

constexpr int kLineHeight = 48;
// Lines read side by side stand this far apart (three of the net's frames), on the padding the
// net was trained with: wide enough that no character's frames reach the next line, narrow
// enough that 民族, the birth date's numbers and the name share one run of the widest net.
constexpr int kSideBySideGap = 24;
constexpr std::size_t kMaxModelBytes = std::size_t{64} << 20;

std::vector<std::string> splitLines(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    auto end = s.find('\n', start);
    if (end == std::string_view::npos) end = s.size();
    std::string line(s.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool readable(const cv::Mat& lineBgr) {
  return !lineBgr.empty() && lineBgr.rows >= 4 && lineBgr.cols >= 4;
}

bool isSpace(const std::string& character) {
  return character == " " || character == "\u3000";
}

// The line's width once scaled to the net's height.
int scaledWidthOf(const cv::Mat& lineBgr) {
  const double ratio = static_cast<double>(lineBgr.cols) / lineBgr.rows;
  return std::max(1, static_cast<int>(std::ceil(kLineHeight * ratio)));
}

// The line at the net's height and `width` wide: a line longer than its net is squeezed.
cv::Mat scaledLine(const cv::Mat& lineBgr, int width) {
  cv::Mat scaled;
  cv::resize(lineBgr, scaled, cv::Size(width, kLineHeight), 0, 0, cv::INTER_LINEAR);
  return scaled;
}

Text joinPath(const Text& folder, const Text& name) {
  return folder.endsWith("/") ? folder + name : folder + "/" + name;
}

TextLineModel::Loaded failedAt(ModelLoadFailure failure, const Text& path) {
  return {nullptr, failure, path};
}

// The Softmax probability of the class scored `best` among a frame's scores.
float probabilityOfBest(const float* scores, int classes, float best) {
  cv::Mat shifted;
  cv::subtract(cv::Mat(1, classes, CV_32F, const_cast<float*>(scores)), best, shifted);
  cv::exp(shifted, shifted);
  return static_cast<float>(1 / cv::sum(shifted)[0]);
}

}  // namespace

std::string RecognisedLine::utf8() const {
  std::string out;
  for (const auto& c : characters) out += c.utf8;
  return out;
}

float RecognisedLine::lowestConfidence() const {
  if (characters.empty()) return 0;
  float lowest = 1;
  for (const auto& c : characters) lowest = std::min(lowest, c.confidence);
  return lowest;
}

// The nets of one input width. The model bytes stay in memory so that a further net for a busy
// moment is made without touching the disk.
struct TextLineModel::Shape {
  int width = 0;
  Bytes modelBytes;
  mutable std::mutex mutex;
  mutable std::vector<std::unique_ptr<cv::dnn::Net>> idle;

  std::unique_ptr<cv::dnn::Net> borrow() const {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        auto net = std::move(idle.back());
        idle.pop_back();
        return net;
      }
    }
    return makeNet();
  }
  void giveBack(std::unique_ptr<cv::dnn::Net> net) const {
    std::lock_guard lock(mutex);
    idle.push_back(std::move(net));
  }
  std::unique_ptr<cv::dnn::Net> makeNet() const {
    auto net = std::make_unique<cv::dnn::Net>(cv::dnn::readNetFromONNX(
        reinterpret_cast<const char*>(modelBytes.bytes()), modelBytes.size()));
    net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
  }
};

TextLineModel::~TextLineModel() = default;

const std::vector<int>& TextLineModel::widths() {
  static const std::vector<int> kWidths = {160, 320, 480};
  return kWidths;
}

Text TextLineModel::modelFileName(int width) {
  return Text("rec-") + Text::fromInteger(width) + ".onnx";
}

TextLineModel::Loaded TextLineModel::load(const Text& folder) {
  registerDepthwiseConvLayer();  // the rewritten nets hold the fused node
  registerPointwiseConvLayer();
  std::shared_ptr<TextLineModel> model(new TextLineModel());
  const Text keysPath = joinPath(folder, kCharacterFile);
  const Bytes keys = readFileStart(keysPath, kMaxModelBytes + 1);
  if (keys.empty()) return failedAt(ModelLoadFailure::missing, keysPath);
  if (!isPinnedModelFile(kCharacterFile, keys.view()))
    return failedAt(ModelLoadFailure::altered, keysPath);
  model->characters_.push_back({});  // the CTC blank
  for (auto& line : splitLines(keys.view())) model->characters_.push_back(std::move(line));
  model->characters_.push_back(" ");  // the model's last class is the space

  for (int width : widths()) {
    const Text path = joinPath(folder, modelFileName(width));
    auto shape = std::make_unique<Shape>();
    shape->width = width;
    shape->modelBytes = readFileStart(path, kMaxModelBytes + 1);
    if (shape->modelBytes.empty()) return failedAt(ModelLoadFailure::missing, path);
    if (shape->modelBytes.size() > kMaxModelBytes)
      return failedAt(ModelLoadFailure::tooLarge, path);
    // Checked in memory, so the bytes that were checked are the bytes that are run.
    if (!isPinnedModelFile(modelFileName(width).str(), shape->modelBytes.view()))
      return failedAt(ModelLoadFailure::altered, path);
    // One trial run: proves the file is a model of this shape and with this character list, and
    // pays OpenCV's first-call cost here rather than on the first card.
    try {
      auto net = shape->makeNet();
      net->setInput(cv::Mat(std::vector<int>{1, 3, kLineHeight, width}, CV_32F, cv::Scalar(0)));
      const cv::Mat out = net->forward();
      if (out.dims != 3 || out.size[2] != static_cast<int>(model->characters_.size())) {
        return failedAt(ModelLoadFailure::mismatch, path);
      }
      shape->giveBack(std::move(net));
    } catch (const cv::Exception&) {
      return failedAt(ModelLoadFailure::unusable, path);
    }
    model->shapes_.push_back(std::move(shape));
  }
  return {std::move(model), ModelLoadFailure::none, {}};
}

const TextLineModel::Shape& TextLineModel::narrowestHolding(int scaledWidth, int minWidth) const {
  for (const auto& s : shapes_) {
    if (scaledWidth <= s->width && minWidth <= s->width) return *s;
  }
  return *shapes_.back();
}

RecognisedLine TextLineModel::read(const cv::Mat& lineBgr, int minWidth) const {
  if (!readable(lineBgr)) return {};
  const int scaledWidth = scaledWidthOf(lineBgr);
  const Shape& shape = narrowestHolding(scaledWidth, minWidth);
  return run(shape, {scaledLine(lineBgr, std::min(scaledWidth, shape.width))}, 0).front();
}

std::vector<RecognisedLine> TextLineModel::readSideBySide(
    const std::vector<cv::Mat>& linesBgr) const {
  std::vector<RecognisedLine> reads(linesBgr.size());
  const int widest = shapes_.back()->width;
  std::vector<std::size_t> group;
  int groupWidth = 0;
  const auto flush = [&] {
    if (group.empty()) return;
    const Shape& shape = narrowestHolding(groupWidth, 0);
    std::vector<cv::Mat> scaled;
    scaled.reserve(group.size());
    for (const std::size_t i : group) {
      scaled.push_back(scaledLine(linesBgr[i], std::min(scaledWidthOf(linesBgr[i]), shape.width)));
    }
    auto groupReads = run(shape, scaled, kSideBySideGap);
    for (std::size_t k = 0; k < group.size(); ++k) {
      // The gaps between the lines read as spaces; they are no part of either line.
      auto& characters = groupReads[k].characters;
      while (!characters.empty() && isSpace(characters.back().utf8)) characters.pop_back();
      while (!characters.empty() && isSpace(characters.front().utf8)) {
        characters.erase(characters.begin());
      }
      reads[group[k]] = std::move(groupReads[k]);
    }
    group.clear();
    groupWidth = 0;
  };
  for (std::size_t i = 0; i < linesBgr.size(); ++i) {
    if (!readable(linesBgr[i])) continue;
    const int width = scaledWidthOf(linesBgr[i]);
    if (!group.empty() && groupWidth + kSideBySideGap + width > widest) flush();
    groupWidth += (group.empty() ? 0 : kSideBySideGap) + width;
    group.push_back(i);
  }
  flush();
  return reads;
}

std::vector<RecognisedLine> TextLineModel::run(const Shape& shape,
                                               const std::vector<cv::Mat>& scaled, int gap) const {
  std::vector<RecognisedLine> reads(scaled.size());
  cv::Mat input(std::vector<int>{1, 3, kLineHeight, shape.width}, CV_32F, cv::Scalar(0));
  std::vector<int> starts;
  int x = 0;
  for (const cv::Mat& line : scaled) {
    starts.push_back(x);
    const int width = std::min(line.cols, shape.width - x);
    if (width <= 0) break;
    for (int c = 0; c < 3; ++c) {
      cv::Mat plane(kLineHeight, shape.width, CV_32F, input.ptr<float>(0, c));
      cv::Mat channel;
      cv::extractChannel(line(cv::Rect(0, 0, width, kLineHeight)), channel, c);
      // (x / 255 - 0.5) / 0.5; the padding around the lines stays 0, as in training.
      channel.convertTo(plane(cv::Rect(x, 0, width, kLineHeight)), CV_32F, 2.0 / 255, -1.0);
    }
    x += width + gap;
  }

  cv::Mat out;
  try {
    auto net = shape.borrow();
    net->setInput(input);
    out = net->forward().clone();
    shape.giveBack(std::move(net));
  } catch (const cv::Exception&) {
    return reads;  // nothing read; the caller refuses the card
  }

  const int frames = out.size[1];
  const int classes = out.size[2];
  const double frameWidth = static_cast<double>(shape.width) / frames;
  std::size_t current = 0;
  int previous = 0;
  for (int t = 0; t < frames; ++t) {
    // A frame belongs to the line it stands over; one in a gap, to the nearer line.
    const double centre = (t + 0.5) * frameWidth;
    while (current + 1 < starts.size() && centre >= starts[current + 1] - gap / 2.0) {
      ++current;
      previous = 0;
    }
    RecognisedLine& line = reads[current];
    const float* scores = out.ptr<float>(0, t);
    // OpenCV's search is vectorised: a frame holds 6,625 scores.
    int bestAt[2] = {0, 0};
    cv::minMaxIdx(cv::Mat(1, classes, CV_32F, const_cast<float*>(scores)), nullptr, nullptr,
                  nullptr, bestAt);
    const int best = bestAt[1];
    if (best != 0 && best < static_cast<int>(characters_.size())) {
      const float confidence = probabilityOfBest(scores, classes, scores[best]);
      if (best != previous) {
        line.characters.push_back({characters_[best], confidence});
      } else {
        line.characters.back().confidence = std::max(line.characters.back().confidence, confidence);
      }
    }
    previous = best;
  }
  return reads;
}

}  // namespace idr::offline
