#include "recognition/offline/pointwise_conv_layer.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

#include <cblas.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/all_layers.hpp>

#include "recognition/offline/hard_swish.h"
#include "recognition/offline/layer_tensors.h"

namespace idr::offline {

namespace {

// The type OpenCV's ONNX reader gives every Conv node.
constexpr const char* kConvolutionType = "Convolution";

// True when every entry of the parameter `name` (absent: `fallback`) equals `wanted`.
bool allEqual(const cv::dnn::LayerParams& params, const char* name, int fallback, int wanted) {
  if (!params.has(name)) return fallback == wanted;
  const cv::dnn::DictValue& value = params.get(name);
  for (int i = 0; i < value.size(); ++i) {
    if (value.get<int>(i) != wanted) return false;
  }
  return true;
}

// A convolution that is a matrix product: a 1x1 kernel over every pixel, no padding, no stride,
// no groups, with its weights in the model.
bool isPointwise(const cv::dnn::LayerParams& params) {
  if (params.blobs.empty() || params.blobs.size() > 2) return false;
  const cv::Mat& weights = params.blobs[0];
  return weights.dims == 4 && weights.type() == CV_32F && weights.size[2] == 1 &&
         weights.size[3] == 1 && allEqual(params, "kernel_size", 1, 1) &&
         allEqual(params, "stride", 1, 1) && allEqual(params, "pad", 0, 0) &&
         allEqual(params, "dilation", 1, 1) && allEqual(params, "group", 1, 1) &&
         (params.blobs.size() == 1 || static_cast<int>(params.blobs[1].total()) == weights.size[0]);
}

// What follows the product in the same pass: OpenCV hands a convolution the activation after
// it, and run as a layer of its own that activation costs nearly as much as the product.
enum class Activation { none, relu, hardSwish };

// Adds each channel's bias to its row of `pixels` outputs and applies the activation. Built for
// each instruction set the machine may have; the loader picks the best at start.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void finishRows(float* __restrict out, int channels, std::ptrdiff_t pixels,
                const float* __restrict bias, Activation activation) {
  for (int c = 0; c < channels; ++c) {
    float* row = out + c * pixels;
    const float b = bias ? bias[c] : 0.f;
    switch (activation) {
      case Activation::none:
        for (std::ptrdiff_t x = 0; x < pixels; ++x) row[x] += b;
        break;
      case Activation::relu:
        for (std::ptrdiff_t x = 0; x < pixels; ++x) row[x] = std::max(row[x] + b, 0.f);
        break;
      case Activation::hardSwish:
        for (std::ptrdiff_t x = 0; x < pixels; ++x) row[x] = hardSwish(row[x] + b);
        break;
    }
  }
}

class PointwiseConvLayer : public cv::dnn::Layer {
 public:
  explicit PointwiseConvLayer(const cv::dnn::LayerParams& params) : Layer(params) {}

  bool setActivation(const cv::Ptr<cv::dnn::ActivationLayer>& layer) override {
    if (!layer || activation_ != Activation::none) return false;
    if (layer->type == "HardSwish") {
      activation_ = Activation::hardSwish;
    } else if (const auto relu = layer.dynamicCast<cv::dnn::ReLULayer>();
               relu && relu->negativeSlope == 0.f) {
      activation_ = Activation::relu;
    } else {
      return false;
    }
    return true;
  }

  bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int,
                       std::vector<cv::dnn::MatShape>& outputs,
                       std::vector<cv::dnn::MatShape>&) const override {
    CV_Assert(inputs.size() == 1 && inputs[0].size() == 4 && inputs[0][1] == blobs[0].size[1]);
    const cv::dnn::MatShape& in = inputs[0];
    outputs.assign(1, {in[0], blobs[0].size[0], in[2], in[3]});
    return false;
  }

  void forward(cv::InputArrayOfArrays inputsArray, cv::OutputArrayOfArrays outputsArray,
               cv::OutputArrayOfArrays) override {
    LayerTensors tensors = layerTensors(inputsArray, outputsArray);
    const cv::Mat& input = tensors.input;
    cv::Mat& output = tensors.output;
    const int images = input.size[0];
    const int inChannels = input.size[1];
    const int outChannels = output.size[1];
    const int pixels = input.size[2] * input.size[3];
    const float* weights = blobs[0].ptr<float>();
    const float* bias = blobs.size() == 2 ? blobs[1].ptr<float>() : nullptr;
    for (int image = 0; image < images; ++image) {
      const float* in = input.ptr<float>(image);
      float* out = output.ptr<float>(image);
      // out (channels x pixels) = weights (channels x inChannels) * in (inChannels x pixels)
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, outChannels, pixels, inChannels, 1.f,
                  weights, inChannels, in, pixels, 0.f, out, pixels);
      finishRows(out, outChannels, pixels, bias, activation_);
    }
  }

 private:
  Activation activation_ = Activation::none;
};

cv::Ptr<cv::dnn::Layer> createConvolution(cv::dnn::LayerParams& params) {
  if (isPointwise(params)) return cv::makePtr<PointwiseConvLayer>(params);
  return cv::dnn::ConvolutionLayer::create(params);
}

}  // namespace

void registerPointwiseConvLayer() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Each reader thread runs its own recognitions: OpenBLAS's threads would only compete.
    openblas_set_num_threads(1);
    cv::dnn::LayerFactory::registerLayer(kConvolutionType, createConvolution);
  });
}

}  // namespace idr::offline
