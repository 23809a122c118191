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

// What reading one identity-card picture gave, before any of it is shown.
struct CardPictureRead {
  Bytes picture;        // the file's bytes as read (the preview shows them)
  CardReading reading;  // checked (checkCardReading) when the engine read it
};

// Reads the file at `path` and has `reader` read the picture made from it for the request
// (the original bytes when they suit the service, else a smaller copy in memory: the file is
// never changed). Nothing is shown; safe to call on several threads at once.
CardPictureRead readCardPicture(const Text& path, CardReader& reader, const StopFlag& stop);

// Shows a read as a recognition does (the picture, the result, then the end of the
// recognition) and gives its outcome.
RecognitionOutcome showCardRead(const CardPictureRead& read, const ResultFormat& format,
                                ResultCopy copy, RunObserver& observer);

// Recognises the identity-card picture at `path`: opens it (the observer shows it), shrinks it
// in place when asked and wide, reads the card with `reader` and shows the result in `format`.
RecognitionOutcome recognizeCardPicture(const Text& path, CardReader& reader,
                                        const ResultFormat& format, PictureRewrite rewrite,
                                        ResultCopy copy, RunObserver& observer,
                                        const StopFlag& stop);

// A dropped picture: number first, "-" between, a recognised result also to the clipboard. The
// file is the user's own: it is left as it is, however wide, unless a caller asks otherwise.
RecognitionOutcome recognizeDroppedFile(const Text& path, CardReader& reader, RunObserver& observer,
                                        const StopFlag& stop,
                                        PictureRewrite rewrite = PictureRewrite::leaveAsIs);

// The plain reason for a failed reading as the log and the status show it; empty when the
// reading succeeded.
Text failureReason(const CardReading& reading);

}  // namespace idr
