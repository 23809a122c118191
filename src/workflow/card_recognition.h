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

// What reading one identity-card picture gave, before any of it is shown.
struct CardPictureRead {
  Bytes picture;        // the file's bytes as read (the preview shows them)
  CardReading reading;  // checked (checkCardReading) when the engine read it
};

// Reads the file at `path` (a plain file, within the size any picture has) and has `reader` read
// its bytes; the engine prepares the picture it needs in memory: the file is never changed.
// Nothing is shown; safe to call on several threads at once.
CardPictureRead readCardPicture(const Text& path, CardReader& reader, const StopFlag& stop);

// Shows a read as a recognition does (the picture, the result, then the end of the
// recognition) and gives its outcome.
RecognitionOutcome showCardRead(const CardPictureRead& read, const ResultFormat& format,
                                ResultCopy copy, RunObserver& observer);

// A dropped picture: opened (the observer shows it), read with `reader`, shown number first with
// "-" between, a recognised result also to the clipboard. The file is the user's own: it is
// left as it is, however wide.
RecognitionOutcome recognizeDroppedFile(const Text& path, CardReader& reader, RunObserver& observer,
                                        const StopFlag& stop);

// The plain reason for a failed reading as the log and the status show it; empty when the
// reading succeeded.
Text failureReason(const CardReading& reading);

}  // namespace idr
