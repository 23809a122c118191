#pragma once

namespace idr::offline {

// Registers with OpenCV's DNN module the fused depthwise convolution that scripts/
// rewrite-rec-model.py puts into the recogniser ("IdrDepthwiseConv"): a scalar affine on the
// input, the depthwise convolution with its bias, an optional hard swish and a scalar affine on
// the output, in one pass. OpenCV 4.6 runs depthwise kernels larger than 3x3 through its general
// path, several times slower, and each of the scalar steps is a further pass over the tensor.
// Safe to call from any thread, any number of times; nets read before it cannot hold the node.
void registerDepthwiseConvLayer();

}  // namespace idr::offline
