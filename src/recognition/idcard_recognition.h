#pragma once

#include "text/text.h"
#include "workflow/controls.h"

namespace idr {

// Where the OCR service answers. The addresses are the base URL followed by the service's paths.
struct ServiceEndpoint {
  Text baseUrl = "https://aip.baidubce.com";
  Text caFile;  // PEM bundle to trust instead of the system store; empty for the system store
};

// The key pair that dropped pictures are recognised with.
inline constexpr char builtInApiKey[] = "Rk3tQ8vNw2LmZp7XcJ4dHs9a";
inline constexpr char builtInSecretKey[] = "b6YtG1qWn8RzK3pVx5LcM0sDfJ7hUe2A";

// How one recognition ended. `resultText` is what resultEdit holds at the end: number, separator
// and name in the selected order, then one CR LF line per field that the reply counts.
struct RecognitionOutcome {
  Text resultText;
  Text number;
  Text name;
  Text failure;  // a plain reason; empty when both number and name were recognised
  bool recognised() const { return failure.empty(); }
};

struct RecognitionOptions {
  // Pictures wider than 480 pixels are rewritten in place at 480 x 302 unless this is cleared
  // (a dry run changes no file).
  bool downscaleWidePictures = true;
  // A dropped picture is recognised with these keys instead of the built-in pair when either is
  // given (the command line takes them as options).
  Text apiKey;
  Text secretKey;
};

// Recognises the identity-card picture at `path` with the key pair, order and separator of the
// controls: shows the picture in the preview, makes it the current picture and fills resultEdit.
RecognitionOutcome recognizeIdCardPicture(Controls& controls, const Text& path,
                                          const ServiceEndpoint& service,
                                          const RecognitionOptions& options = {});

// Recognises the current picture (set, with the preview, by the drop) with the built-in key
// pair, number first and "-" between; a recognised result also goes to the clipboard.
RecognitionOutcome recognizeDroppedPicture(Controls& controls, const ServiceEndpoint& service,
                                           const RecognitionOptions& options = {});

}  // namespace idr
