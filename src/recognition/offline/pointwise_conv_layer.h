#pragma once

namespace idr::offline {

// Has OpenCV's DNN module run the recogniser's 1x1 convolutions as one matrix product each,
// through OpenBLAS: they take most of a run, and OpenCV 4.6's own convolution reaches about a
// third of the speed OpenBLAS does on these shapes. Every other convolution stays OpenCV's.
// Safe to call from any thread, any number of times; nets read before it keep OpenCV's layers.
void registerPointwiseConvLayer();

}  // namespace idr::offline
