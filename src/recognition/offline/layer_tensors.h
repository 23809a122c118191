#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace idr::offline {

// The one input and the one output of a layer of ours as OpenCV hands them to `forward`: float
// tensors, each in one piece. The output shares the net's memory, so writing it fills the net's.
struct LayerTensors {
  cv::Mat input;
  cv::Mat output;
};

inline LayerTensors layerTensors(cv::InputArrayOfArrays inputsArray,
                                 cv::OutputArrayOfArrays outputsArray) {
  std::vector<cv::Mat> inputs, outputs;
  inputsArray.getMatVector(inputs);
  outputsArray.getMatVector(outputs);
  CV_Assert(inputs.size() == 1 && outputs.size() == 1);
  LayerTensors tensors{inputs[0], outputs[0]};
  CV_Assert(tensors.input.type() == CV_32F && tensors.input.isContinuous() &&
            tensors.output.isContinuous());
  return tensors;
}

}  // namespace idr::offline
