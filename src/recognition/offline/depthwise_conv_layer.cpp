/*
 * Adds to OpenCV's DNN module a layer type that runs a depthwise convolution, where each channel
 * is convolved with its own small kernel and bias. Around the convolution it can apply an affine
 * scaling to the input, a hard-swish, and an affine scaling to the output. The constructor reads
 * the layer's parameters into one `DepthwiseSteps` and checks them against the weight and bias
 * blobs. `getMemoryShapes` works out the output's size from those steps. `forward` hands every
 * channel plane of every image to `convolvePlane` across threads, and `registerDepthwiseConvLayer`
 * must run before a network using this type is loaded.
 */
#include "recognition/offline/depthwise_conv_layer.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/layer.details.hpp>

#include "recognition/offline/hard_swish.h"
#include "recognition/offline/layer_tensors.h"

namespace idr::offline {

namespace {

// The type name a network's layer must carry for the factory to build it with
// `DepthwiseConvLayer::create`.
constexpr const char* kLayerType = "IdrDepthwiseConv";

// The `index`-th integer of a list parameter, or `fallback` when the parameter is absent or the
// list is shorter; the constructor uses that to let one value stand for both sides.
int intAt(const cv::dnn::LayerParams& params, const char* name, int index, int fallback) {
  if (!params.has(name)) return fallback;
  const cv::dnn::DictValue& value = params.get(name);
  return index < value.size() ? value.get<int>(index) : fallback;
}

// What the node does, the same for every channel.
struct DepthwiseSteps {
  int kernelHeight = 1, kernelWidth = 1, strideY = 1, strideX = 1;
  int padTop = 0, padLeft = 0, padBottom = 0, padRight = 0;
  // Applied in this order: input scale and shift, the convolution plus bias, the hard-swish if
  // set, then output scale and shift.
  float inputScale = 1, inputShift = 0, outputScale = 1, outputShift = 0;
  bool hardSwish = false;
};

// One channel of one image: `padded` is scratch of (height + pads) x (width + pads) floats whose
// border is zero. Built for each instruction set the machine may have; the loader picks the best
// at start.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void convolvePlane(const DepthwiseSteps& s, const float* __restrict in, int height, int width,
                   const float* __restrict kernel, float bias, float* __restrict padded,
                   float* __restrict out, int outHeight, int outWidth) {
  const std::ptrdiff_t paddedWidth = width + s.padLeft + s.padRight;
  // The padding stays zero: the input's affine applies to the picture alone.
  for (std::ptrdiff_t y = 0; y < height; ++y) {
    float* row = padded + (y + s.padTop) * paddedWidth + s.padLeft;
    const float* source = in + y * width;
    for (std::ptrdiff_t x = 0; x < width; ++x) row[x] = source[x] * s.inputScale + s.inputShift;
  }
  // Row by row, tap by tap: each pass over a row is one vector loop.
  for (std::ptrdiff_t y = 0; y < outHeight; ++y) {
    float* outRow = out + y * outWidth;
    for (std::ptrdiff_t x = 0; x < outWidth; ++x) outRow[x] = bias;
    for (std::ptrdiff_t ky = 0; ky < s.kernelHeight; ++ky) {
      // Output row y reads padded rows y * strideY through y * strideY + kernelHeight - 1; the
      // pads are part of the scratch, so no tap needs a bounds check.
      const float* inRow = padded + (y * s.strideY + ky) * paddedWidth;
      for (std::ptrdiff_t kx = 0; kx < s.kernelWidth; ++kx) {
        const float weight = kernel[ky * s.kernelWidth + kx];
        const float* taps = inRow + kx;
        if (s.strideX == 1) {
          for (std::ptrdiff_t x = 0; x < outWidth; ++x) outRow[x] += weight * taps[x];
        } else {
          for (std::ptrdiff_t x = 0; x < outWidth; ++x) outRow[x] += weight * taps[x * s.strideX];
        }
      }
    }
    // The hard-swish acts on the raw sum, before the output's affine.
    for (std::ptrdiff_t x = 0; x < outWidth; ++x) {
      float v = outRow[x];
      if (s.hardSwish) v = hardSwish(v);
      outRow[x] = v * s.outputScale + s.outputShift;
    }
  }
}

class DepthwiseConvLayer : public cv::dnn::Layer {
 public:
  explicit DepthwiseConvLayer(const cv::dnn::LayerParams& params) : Layer(params) {
    DepthwiseSteps& s = steps_;
    // A single kernel_size value serves both sides, e.g. [3] gives a 3 x 3 kernel; stride behaves
    // the same way.
    s.kernelHeight = intAt(params, "kernel_size", 0, 1);
    s.kernelWidth = intAt(params, "kernel_size", 1, s.kernelHeight);
    s.strideY = intAt(params, "stride", 0, 1);
    s.strideX = intAt(params, "stride", 1, s.strideY);
    s.padTop = intAt(params, "pad", 0, 0);
    s.padLeft = intAt(params, "pad", 1, 0);
    // With pad [1, 2], top and bottom are 1 and left and right are 2; a missing pad is zero on all
    // sides.
    s.padBottom = intAt(params, "pad", 2, s.padTop);
    s.padRight = intAt(params, "pad", 3, s.padLeft);
    s.inputScale = params.get<float>("input_scale", 1.f);
    s.inputShift = params.get<float>("input_shift", 0.f);
    s.hardSwish = params.get<int>("hard_swish", 0) != 0;
    s.outputScale = params.get<float>("output_scale", 1.f);
    s.outputShift = params.get<float>("output_shift", 0.f);
    // Weights are one [kernelHeight x kernelWidth] kernel per channel, laid out channels x 1 x kh
    // x kw, and there is one bias per channel.
    CV_Assert(blobs.size() == 2 && blobs[0].dims == 4 && blobs[0].size[1] == 1 &&
              blobs[0].size[2] == s.kernelHeight && blobs[0].size[3] == s.kernelWidth &&
              static_cast<int>(blobs[1].total()) == blobs[0].size[0]);
    CV_Assert(s.strideY > 0 && s.strideX > 0 && s.padTop >= 0 && s.padLeft >= 0 &&
              s.padBottom >= 0 && s.padRight >= 0);
  }

  static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params) {
    return cv::makePtr<DepthwiseConvLayer>(params);
  }

  bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int,
                       std::vector<cv::dnn::MatShape>& outputs,
                       std::vector<cv::dnn::MatShape>&) const override {
    // One NCHW input whose channel count matches the number of kernels.
    CV_Assert(inputs.size() == 1 && inputs[0].size() == 4 && inputs[0][1] == blobs[0].size[0]);
    const cv::dnn::MatShape& in = inputs[0];
    const DepthwiseSteps& s = steps_;
    // Batch and channels pass through unchanged; only height and width shrink or grow with kernel,
    // pads and stride.
    outputs.assign(
        1, {in[0], in[1], outputSize(in[2], s.kernelHeight, s.padTop + s.padBottom, s.strideY),
            outputSize(in[3], s.kernelWidth, s.padLeft + s.padRight, s.strideX)});
    // Refuses an input too small for the kernel even after padding.
    CV_Assert(outputs[0][2] > 0 && outputs[0][3] > 0);
    return false;
  }

  void forward(cv::InputArrayOfArrays inputsArray, cv::OutputArrayOfArrays outputsArray,
               cv::OutputArrayOfArrays) override {
    LayerTensors tensors = layerTensors(inputsArray, outputsArray);
    const cv::Mat& input = tensors.input;
    cv::Mat& output = tensors.output;
    const int images = input.size[0];
    const int channels = input.size[1];
    const int height = input.size[2];
    const int width = input.size[3];
    const int outHeight = output.size[2];
    const int outWidth = output.size[3];
    const std::size_t paddedSize =
        static_cast<std::size_t>(height + steps_.padTop + steps_.padBottom) *
        static_cast<std::size_t>(width + steps_.padLeft + steps_.padRight);
    // kernelHeight * kernelWidth, the stride between one channel's kernel and the next.
    const std::size_t kernelSize = blobs[0].total() / static_cast<std::size_t>(channels);
    const float* weights = blobs[0].ptr<float>();
    const float* bias = blobs[1].ptr<float>();
    const std::size_t inPlane = static_cast<std::size_t>(height) * width;
    const std::size_t outPlane = static_cast<std::size_t>(outHeight) * outWidth;

    // Planes are numbered image by image, each image's channels in turn, so plane * inPlane finds
    // its data and plane % channels its kernel and bias.
    cv::parallel_for_(cv::Range(0, images * channels), [&](const cv::Range& range) {
      // One zeroed scratch per chunk of planes: each plane rewrites only the interior, so the
      // border stays zero from one plane to the next.
      std::vector<float> padded(paddedSize, 0.f);
      for (int plane = range.start; plane < range.end; ++plane) {
        const int c = plane % channels;
        convolvePlane(steps_, input.ptr<float>() + plane * inPlane, height, width,
                      weights + c * kernelSize, bias[c], padded.data(),
                      output.ptr<float>() + plane * outPlane, outHeight, outWidth);
      }
    });
  }

 private:
  // E.g. size 16, kernel 3, two pixels of padding in all, stride 2: (16 + 2 - 3) / 2 + 1 = 8.
  static int outputSize(int size, int kernel, int padding, int stride) {
    return (size + padding - kernel) / stride + 1;
  }

  DepthwiseSteps steps_;
};

}  // namespace

void registerDepthwiseConvLayer() {
  // Registering once however often this is called, from any thread.
  static std::once_flag once;
  std::call_once(
      once, [] { cv::dnn::LayerFactory::registerLayer(kLayerType, DepthwiseConvLayer::create); });
}

}  // namespace idr::offline
