#pragma once

#include <optional>
#include <vector>

#include "platform/stop_flag.h"
#include "recognition/card_fields.h"
#include "recognition/read_problem.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Why a card could not be read. The batch run decides from the kind alone whether to go on
// with the next person, stop the run (refused keys, quota) or retry later.
enum class ReadFailure {
  none,
  cancelled,      // the caller's stop flag was raised
  network,        // no connection, time-out, deadline passed, dropped or oversized reply
  badKeys,        // a key is unusable as typed (a control character): refused before any request
  refusedKeys,    // the service refused the key pair (invalid_client and the like)
  tokenInvalid,   // the token was refused (110/111) even after a fresh one was fetched
  quota,          // the account's daily or total limit is used up (17, 19)
  rateLimit,      // too many requests per second (18), still after the retries
  serviceError,   // any other error the service reported (transient ones after the retries)
  redirected,     // the service answered with a redirect; the reason names where it pointed
  httpStatus,     // the service answered with a status other than 2xx
  badReply,       // not JSON, no result fields, or a result that fails the checks
  notACard,       // the picture is not the front of an identity card (image_status, 216633)
  badPicture,     // the picture cannot be read, is too large, too small or of an unknown kind
  needsReview,    // the engine read something but is not sure enough to rename by it
  engineMissing,  // the engine cannot run here (models or libraries missing)
  incomplete,     // a well-formed reply without the number, the name or both (see which is empty)
};

// The exchange of the cloud service that a failure came from: a failed token exchange is told
// apart from a failed card exchange in the log. Other engines leave it at `none`.
enum class ServiceStep { none, token, card };

// Who gave the name of a reading: the engine, or the user who confirmed it by eye.
enum class NameSource { engine, user };

// What a run needs read besides the number and the name: every field (a roster shows them), or
// what renaming and its checks need. The printed birth date is read either way: it is the
// number's second witness. An engine that gets every field at no extra cost reads them anyway.
enum class CardFields {
  all,          // also 民族 and 住址, which only a roster shows
  forRenaming,  // without them: about half an engine's work per card on this machine
};

// One field of the card as the engine read it: which field, and its words.
struct CardField {
  CardFieldKind kind = CardFieldKind::name;
  Text words;
};

// What an engine read from one picture of the front of a card. Texts are in the program's
// internal code page.
struct CardReading {
  ReadFailure failure = ReadFailure::none;
  ReadProblem problem;  // what exactly failed, for the captions to put in words
  Text reason;          // an engine's own words for the log when `problem` names nothing
  Text number;          // the citizen identity number, 18 characters, upper-case X
  Text name;
  std::vector<CardField> fields;  // every field the engine saw, in the order it gave them
  Text imageStatus;               // "normal", "reversed_side", ...; empty when not given
  std::optional<int> numberType;  // the service's idcard_number_type when given
  long long serviceCode = 0;      // the service's error_code; 0 when none
  Text serviceMessage;            // the service's error_msg or error_description: never shown
  ServiceStep failedStep = ServiceStep::none;
  // The service counts the fields it read (words_result_num, at most 100 believed); the result
  // text gives each counted field a line: the words at that position of words_result, empty when
  // the reply keys its fields by label (as the identity-card service does).
  std::vector<Text> countedFieldWords;
  int retries = 0;  // further tries after passing faults (rate limit, network, service errors)
  NameSource nameSource = NameSource::engine;

  bool ok() const { return failure == ReadFailure::none; }
};

// A card-reading engine: the cloud service client or the offline engine. `picture` is the
// picture file's bytes as read; each engine makes of them what it needs (decodes, shrinks,
// refuses). One reader may be used from several threads at once; `stop` ends a read in progress
// within about a second.
class CardReader {
 public:
  virtual ~CardReader() = default;
  virtual CardReading read(const Bytes& picture, const StopFlag& stop) = 0;
};

}  // namespace idr
