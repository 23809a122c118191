/*
 * Checks that the custom OpenCV DNN layer IdrDepthwiseConv computes the same output as a chain of
 * plain steps. Each case builds one random input, kernel and bias and runs them through a
 * single-layer net of the custom type. It then runs OpenCV's grouped Convolution on the affinely
 * changed input, applies hard swish and the output affine in plain code, and requires the largest
 * difference to stay under 1e-4. The cases vary kernel shape, stride per axis, padding per side
 * and whether the swish is on.
 */
#include "recognition/offline/depthwise_conv_layer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace idr::test {
namespace {

struct DepthwiseCase {
  std::string name;
  int kernelHeight, kernelWidth;
  int strideY, strideX;
  std::vector<int> pads;  // top, left, bottom, right
  float inputScale, inputShift;
  bool hardSwish;
  float outputScale, outputShift;
};

// Both runs share these shape parameters, so they differ only in what the fused node adds.
cv::dnn::LayerParams shapeParams(const DepthwiseCase& c) {
  cv::dnn::LayerParams params;
  params.set("kernel_size", cv::dnn::DictValue::arrayInt(
                                std::vector<int>{c.kernelHeight, c.kernelWidth}.data(), 2));
  params.set("stride",
             cv::dnn::DictValue::arrayInt(std::vector<int>{c.strideY, c.strideX}.data(), 2));
  params.set("pad", cv::dnn::DictValue::arrayInt(c.pads.data(), 4));
  return params;
}

// Builds a net holding one layer on the OpenCV CPU backend. clone gives the result its own data,
// since the net is destroyed on return.
cv::Mat runLayer(const std::string& type, cv::dnn::LayerParams params, const cv::Mat& input) {
  cv::dnn::Net net;
  params.name = "layer";
  params.type = type;
  net.addLayerToPrev(params.name, type, params);
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setInput(input);
  return net.forward().clone();
}

class DepthwiseConvLayerTest : public ::testing::TestWithParam<DepthwiseCase> {};

// The fused node gives what the steps it stands for give one after the other: the input's
// affine, OpenCV's own depthwise convolution over zero padding, the hard swish, the output's
// affine. Odd sizes, so that a stride or a padded edge off by one shows.
TEST_P(DepthwiseConvLayerTest, MatchesTheStepsItFuses) {
  // Registration comes before any net is built, so that the type name IdrDepthwiseConv can be
  // resolved.
  offline::registerDepthwiseConvLayer();
  const DepthwiseCase& c = GetParam();
  constexpr int kChannels = 3;
  cv::Mat input(std::vector<int>{1, kChannels, 7, 11}, CV_32F);
  cv::Mat weights(std::vector<int>{kChannels, 1, c.kernelHeight, c.kernelWidth}, CV_32F);
  cv::Mat bias(std::vector<int>{kChannels}, CV_32F);
  // A fixed seed makes every run draw the same values, so any failure repeats.
  cv::RNG random(7);
  random.fill(input, cv::RNG::UNIFORM, -4, 4);
  random.fill(weights, cv::RNG::UNIFORM, -1, 1);
  random.fill(bias, cv::RNG::UNIFORM, -1, 1);

  cv::dnn::LayerParams fused = shapeParams(c);
  fused.set("input_scale", c.inputScale);
  fused.set("input_shift", c.inputShift);
  fused.set("hard_swish", c.hardSwish ? 1 : 0);
  fused.set("output_scale", c.outputScale);
  fused.set("output_shift", c.outputShift);
  fused.blobs = {weights, bias};
  const cv::Mat got = runLayer("IdrDepthwiseConv", fused, input);

  cv::dnn::LayerParams plain = shapeParams(c);
  plain.set("num_output", kChannels);
  // A group count equal to the channel count makes each output channel convolve only its own input
  // channel, which is depthwise convolution with weights shaped channels x 1 x kh x kw.
  plain.set("group", kChannels);
  plain.set("bias_term", true);
  plain.blobs = {weights, bias};
  // The input affine is applied before Convolution pads, so the padding stays zero rather than
  // taking the shift, and the fused node must match that.
  cv::Mat expected = runLayer("Convolution", plain, input * c.inputScale + c.inputShift);
  expected.forEach<float>([&](float& v, const int*) {
    // Hard swish is v * clamp(v + 3, 0, 6) / 6: -1 gives -1 * 2 / 6 = -0.333, values at or below
    // -3 give 0, and values at or above 3 pass unchanged.
    if (c.hardSwish) v = v * std::min(std::max(v + 3.f, 0.f), 6.f) / 6.f;
    v = v * c.outputScale + c.outputShift;
  });

  ASSERT_EQ(got.dims, 4);
  // Shapes are compared first because cv::norm needs equal sizes. For rowsHalved, 7 rows padded by
  // 2 on each side through a 5-high kernel at stride 2 give (7 + 4 - 5) / 2 + 1 = 4 rows.
  for (int d = 0; d < 4; ++d) ASSERT_EQ(got.size[d], expected.size[d]) << "axis " << d;
  EXPECT_LT(cv::norm(got, expected, cv::NORM_INF), 1e-4);
}

// The final lambda names each instance after its case, so a failure shows which shape broke.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DepthwiseConvLayerTest,
    ::testing::Values(
        DepthwiseCase{"plain3x3", 3, 3, 1, 1, {1, 1, 1, 1}, 1, 0, false, 1, 0},
        DepthwiseCase{"fused5x5", 5, 5, 1, 1, {2, 2, 2, 2}, 0.7f, 0.3f, true, 1.4f, -0.4f},
        DepthwiseCase{"rowsHalved", 5, 5, 2, 1, {2, 2, 2, 2}, 1.9f, -0.2f, true, 0.9f, 0.2f},
        DepthwiseCase{"columnsHalved", 3, 3, 1, 2, {1, 1, 1, 1}, 0.4f, 0.1f, true, 0.5f, 0},
        DepthwiseCase{"wideKernel", 3, 5, 1, 1, {1, 2, 1, 2}, 1, 0.5f, false, 2, 1},
        DepthwiseCase{"unpadded", 3, 3, 2, 2, {0, 0, 0, 0}, 1, 0.5f, true, 1, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace idr::test
