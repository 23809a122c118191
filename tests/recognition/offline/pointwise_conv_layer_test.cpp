/*
 * Checks that a net built with OpenCV's dnn module after offline::registerPointwiseConvLayer gives
 * the same numbers as a convolution written out in nested loops, followed by an optional ReLU or
 * HardSwish. Each ConvCase builds a one- or two-layer net, fills input, weights and bias from a
 * fixed seed, runs it on the OpenCV backend and compares it with expectedOutput. The cases cover
 * 1x1 kernels with and without bias or activation, two images, a stride of two, and one padded 3x3
 * kernel.
 */
#include "recognition/offline/pointwise_conv_layer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace idr::test {
namespace {

// The activation after the convolution; with nothing, the net has only the convolution layer.
enum class After { nothing, relu, hardSwish };

// One test case: the kernel is square, pad applies equally to all four sides, and name becomes the
// test's reported name.
struct ConvCase {
  std::string name;
  int images, inChannels, outChannels;
  int kernel, stride, pad;
  bool bias;
  After after;
};

// The convolution written out plainly, with the activation after it.
cv::Mat expectedOutput(const ConvCase& c, const cv::Mat& input, const cv::Mat& weights,
                       const cv::Mat& bias) {
  const int height = input.size[2], width = input.size[3];
  // For example, threeByThree with height 5, kernel 3, pad 1, stride 1 gives (5+2-3)/1+1 = 5;
  // pointwiseStrided with width 9, kernel 1, stride 2 gives (9-1)/2+1 = 5.
  const int outHeight = (height + 2 * c.pad - c.kernel) / c.stride + 1;
  const int outWidth = (width + 2 * c.pad - c.kernel) / c.stride + 1;
  cv::Mat out(std::vector<int>{c.images, c.outChannels, outHeight, outWidth}, CV_32F);
  for (int n = 0; n < c.images; ++n) {
    for (int o = 0; o < c.outChannels; ++o) {
      for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
          // Summing in double keeps the reference's own rounding below that of the float layer
          // under test.
          double sum = c.bias ? bias.at<float>(o) : 0;
          for (int i = 0; i < c.inChannels; ++i) {
            for (int ky = 0; ky < c.kernel; ++ky) {
              for (int kx = 0; kx < c.kernel; ++kx) {
                const int sy = y * c.stride + ky - c.pad, sx = x * c.stride + kx - c.pad;
                // Taps falling outside the picture stand for zero padding, so they add nothing.
                if (sy < 0 || sx < 0 || sy >= height || sx >= width) continue;
                sum +=
                    static_cast<double>(weights.at<float>(std::vector<int>{o, i, ky, kx}.data())) *
                    input.at<float>(std::vector<int>{n, i, sy, sx}.data());
              }
            }
          }
          auto v = static_cast<float>(sum);
          if (c.after == After::relu) v = std::max(v, 0.f);
          // HardSwish is v*clamp(v+3,0,6)/6: v=-1 gives -1*2/6 = -1/3, any v of 3 or more is
          // unchanged, and any v of -3 or less gives 0.
          if (c.after == After::hardSwish) v = v * std::min(std::max(v + 3.f, 0.f), 6.f) / 6.f;
          out.at<float>(std::vector<int>{n, o, y, x}.data()) = v;
        }
      }
    }
  }
  return out;
}

class PointwiseConvLayerTest : public ::testing::TestWithParam<ConvCase> {};

// Every convolution of a net read after the registration gives what the convolution and the
// activation after it give written out: the 1x1 ones run as matrix products (the activation
// taken into the same pass), the others as OpenCV runs them.
TEST_P(PointwiseConvLayerTest, ConvolvesAsWrittenOut) {
  // Called before the net is built, so the convolution layer the net creates comes through the
  // registration.
  offline::registerPointwiseConvLayer();
  const ConvCase& c = GetParam();
  // Every case uses a 5 by 9 picture; only the image and channel counts vary.
  cv::Mat input(std::vector<int>{c.images, c.inChannels, 5, 9}, CV_32F);
  cv::Mat weights(std::vector<int>{c.outChannels, c.inChannels, c.kernel, c.kernel}, CV_32F);
  cv::Mat bias(std::vector<int>{c.outChannels}, CV_32F);
  // One seeded generator fills all three tensors in turn, so each case sees the same numbers on
  // every run.
  cv::RNG random(11);
  random.fill(input, cv::RNG::UNIFORM, -4, 4);
  random.fill(weights, cv::RNG::UNIFORM, -1, 1);
  random.fill(bias, cv::RNG::UNIFORM, -1, 1);

  cv::dnn::LayerParams conv;
  conv.name = "conv";
  conv.type = "Convolution";
  conv.set("kernel_size",
           cv::dnn::DictValue::arrayInt(std::vector<int>{c.kernel, c.kernel}.data(), 2));
  conv.set("stride", cv::dnn::DictValue::arrayInt(std::vector<int>{c.stride, c.stride}.data(), 2));
  // The pad is given four times, once for each side.
  conv.set("pad", cv::dnn::DictValue::arrayInt(std::vector<int>(4, c.pad).data(), 4));
  conv.set("num_output", c.outChannels);
  conv.set("bias_term", c.bias);
  conv.blobs = {weights};
  // The weights are always the first blob; the bias is added only when bias_term is set.
  if (c.bias) conv.blobs.push_back(bias);
  cv::dnn::Net net;
  net.addLayerToPrev(conv.name, conv.type, conv);
  if (c.after != After::nothing) {
    cv::dnn::LayerParams activation;
    activation.name = "activation";
    activation.type = c.after == After::relu ? "ReLU" : "HardSwish";
    net.addLayerToPrev(activation.name, activation.type, activation);
  }
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setInput(input);
  const cv::Mat got = net.forward().clone();

  const cv::Mat expected = expectedOutput(c, input, weights, bias);
  ASSERT_EQ(got.dims, 4);
  for (int d = 0; d < 4; ++d) ASSERT_EQ(got.size[d], expected.size[d]) << "axis " << d;
  // NORM_INF requires every single element to lie within 1e-4 of the written-out result.
  EXPECT_LT(cv::norm(got, expected, cv::NORM_INF), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PointwiseConvLayerTest,
    ::testing::Values(ConvCase{"pointwise", 1, 6, 5, 1, 1, 0, true, After::nothing},
                      ConvCase{"withHardSwish", 1, 7, 4, 1, 1, 0, true, After::hardSwish},
                      ConvCase{"withRelu", 1, 3, 8, 1, 1, 0, true, After::relu},
                      ConvCase{"withoutBias", 1, 5, 3, 1, 1, 0, false, After::hardSwish},
                      ConvCase{"twoImages", 2, 4, 6, 1, 1, 0, true, After::relu},
                      ConvCase{"pointwiseStrided", 1, 4, 3, 1, 2, 0, true, After::nothing},
                      ConvCase{"threeByThree", 1, 3, 4, 3, 1, 1, true, After::hardSwish}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace idr::test
