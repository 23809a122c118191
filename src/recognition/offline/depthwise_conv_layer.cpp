#include "recognition/offline/depthwise_conv_layer.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/layer.details.hpp>

namespace idr::offline {

namespace {

constexpr const char* kLayerType = "IdrDepthwiseConv";

int intAt(const cv::dnn::LayerParams& params, const char* name, int index, int fallback) {
  if (!params.has(name)) return fallback;
  const cv::dnn::DictValue& value = params.get(name);
  return index < value.size() ? value.get<int>(index) : fallback;
}

// One channel's rows: the output row `out` of width `outWidth` gains `weight` times the padded
// input row `in` read every `step` pixels. Built for each instruction set the machine may have;
// the loader picks the best at start.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void accumulateRow(float* __restrict out, const float* __restrict in, float weight, int outWidth,
                   int step) {
  if (step == 1) {
    for (int x = 0; x < outWidth; ++x) out[x] += weight * in[x];
  } else {
    for (std::ptrdiff_t x = 0; x < outWidth; ++x) out[x] += weight * in[x * step];
  }
}

class DepthwiseConvLayer : public cv::dnn::Layer {
 public:
  explicit DepthwiseConvLayer(const cv::dnn::LayerParams& params) : Layer(params) {
    kernelHeight_ = intAt(params, "kernel_size", 0, 1);
    kernelWidth_ = intAt(params, "kernel_size", 1, kernelHeight_);
    strideY_ = intAt(params, "stride", 0, 1);
    strideX_ = intAt(params, "stride", 1, strideY_);
    padTop_ = intAt(params, "pad", 0, 0);
    padLeft_ = intAt(params, "pad", 1, 0);
    padBottom_ = intAt(params, "pad", 2, padTop_);
    padRight_ = intAt(params, "pad", 3, padLeft_);
    inputScale_ = params.get<float>("input_scale", 1.f);
    inputShift_ = params.get<float>("input_shift", 0.f);
    hardSwish_ = params.get<int>("hard_swish", 0) != 0;
    outputScale_ = params.get<float>("output_scale", 1.f);
    outputShift_ = params.get<float>("output_shift", 0.f);
    CV_Assert(blobs.size() == 2 && blobs[0].dims == 4 && blobs[0].size[1] == 1 &&
              blobs[0].size[2] == kernelHeight_ && blobs[0].size[3] == kernelWidth_ &&
              static_cast<int>(blobs[1].total()) == blobs[0].size[0]);
    CV_Assert(strideY_ > 0 && strideX_ > 0 && padTop_ >= 0 && padLeft_ >= 0 && padBottom_ >= 0 &&
              padRight_ >= 0);
  }

  static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params) {
    return cv::makePtr<DepthwiseConvLayer>(params);
  }

  bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int,
                       std::vector<cv::dnn::MatShape>& outputs,
                       std::vector<cv::dnn::MatShape>&) const override {
    CV_Assert(inputs.size() == 1 && inputs[0].size() == 4 && inputs[0][1] == blobs[0].size[0]);
    const cv::dnn::MatShape& in = inputs[0];
    outputs.assign(1,
                   {in[0], in[1], outputSize(in[2], kernelHeight_, padTop_ + padBottom_, strideY_),
                    outputSize(in[3], kernelWidth_, padLeft_ + padRight_, strideX_)});
    CV_Assert(outputs[0][2] > 0 && outputs[0][3] > 0);
    return false;
  }

  void forward(cv::InputArrayOfArrays inputsArray, cv::OutputArrayOfArrays outputsArray,
               cv::OutputArrayOfArrays) override {
    std::vector<cv::Mat> inputs, outputs;
    inputsArray.getMatVector(inputs);
    outputsArray.getMatVector(outputs);
    const cv::Mat& input = inputs[0];
    cv::Mat& output = outputs[0];
    CV_Assert(input.type() == CV_32F && input.isContinuous() && output.isContinuous());
    const int images = input.size[0];
    const int channels = input.size[1];
    const int height = input.size[2];
    const int width = input.size[3];
    const int outHeight = output.size[2];
    const int outWidth = output.size[3];
    const int paddedHeight = height + padTop_ + padBottom_;
    const int paddedWidth = width + padLeft_ + padRight_;
    const float* weights = blobs[0].ptr<float>();
    const float* bias = blobs[1].ptr<float>();

    cv::parallel_for_(cv::Range(0, images * channels), [&](const cv::Range& range) {
      // The padding stays zero: the input's affine applies to the picture alone.
      std::vector<float> padded(static_cast<std::size_t>(paddedHeight) * paddedWidth, 0.f);
      for (int plane = range.start; plane < range.end; ++plane) {
        const int c = plane % channels;
        const float* in = input.ptr<float>() + static_cast<std::size_t>(plane) * height * width;
        float* out = output.ptr<float>() + static_cast<std::size_t>(plane) * outHeight * outWidth;
        for (int y = 0; y < height; ++y) {
          float* row =
              padded.data() + static_cast<std::size_t>(y + padTop_) * paddedWidth + padLeft_;
          const float* source = in + static_cast<std::size_t>(y) * width;
          for (int x = 0; x < width; ++x) row[x] = source[x] * inputScale_ + inputShift_;
        }
        const float* kernel = weights + static_cast<std::size_t>(c) * kernelHeight_ * kernelWidth_;
        for (int y = 0; y < outHeight; ++y) {
          float* outRow = out + static_cast<std::size_t>(y) * outWidth;
          std::fill(outRow, outRow + outWidth, bias[c]);
          for (int ky = 0; ky < kernelHeight_; ++ky) {
            const float* inRow =
                padded.data() + static_cast<std::size_t>(y * strideY_ + ky) * paddedWidth;
            for (int kx = 0; kx < kernelWidth_; ++kx) {
              accumulateRow(outRow, inRow + kx, kernel[ky * kernelWidth_ + kx], outWidth, strideX_);
            }
          }
          for (int x = 0; x < outWidth; ++x) {
            float v = outRow[x];
            if (hardSwish_) v = v * std::min(std::max(v + 3.f, 0.f), 6.f) / 6.f;
            outRow[x] = v * outputScale_ + outputShift_;
          }
        }
      }
    });
  }

 private:
  static int outputSize(int size, int kernel, int padding, int stride) {
    return (size + padding - kernel) / stride + 1;
  }

  int kernelHeight_ = 1, kernelWidth_ = 1, strideY_ = 1, strideX_ = 1;
  int padTop_ = 0, padLeft_ = 0, padBottom_ = 0, padRight_ = 0;
  float inputScale_ = 1, inputShift_ = 0, outputScale_ = 1, outputShift_ = 0;
  bool hardSwish_ = false;
};

}  // namespace

void registerDepthwiseConvLayer() {
  static std::once_flag once;
  std::call_once(
      once, [] { cv::dnn::LayerFactory::registerLayer(kLayerType, DepthwiseConvLayer::create); });
}

}  // namespace idr::offline
