#pragma once

#include "platform/stop_flag.h"
#include "recognition/card_reader.h"
#include "text/text.h"
#include "workflow/run_observer.h"
#include "workflow/run_options.h"

namespace idr {

// How a result is put together from a reading.
struct ResultFormat {
  NameOrder order = NameOrder::numberFirst;
  Text separator = defaults::kSeparator;
};

// Whether a picture wider than the recognition size is rewritten in place at that size, so the
// next recognition of the file sends the smaller picture (this one sends the original).
enum class PictureRewrite { downscaleWide, leaveAsIs };

// Recognises the identity-card picture at `path`: opens it (the observer shows it), shrinks it
// in place when asked and wide, reads the card with `reader` and shows the result in `format`.
RecognitionOutcome recognizeCardPicture(const Text& path, CardReader& reader,
                                        const ResultFormat& format, PictureRewrite rewrite,
                                        ResultCopy copy, RunObserver& observer,
                                        const StopFlag& stop);

// A dropped picture: number first, "-" between, a recognised result also to the clipboard.
// Pictures read by the offline engine are left as they are (leaveAsIs).
RecognitionOutcome recognizeDroppedFile(const Text& path, CardReader& reader, RunObserver& observer,
                                        const StopFlag& stop,
                                        PictureRewrite rewrite = PictureRewrite::downscaleWide);

// The plain reason for a failed reading as the log and the status show it; empty when the
// reading succeeded.
Text failureReason(const CardReading& reading);

}  // namespace idr
