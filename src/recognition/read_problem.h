#pragma once

#include <utility>

#include "picture/picture_verdict.h"
#include "recognition/identity_number.h"
#include "recognition/person_name.h"
#include "text/text.h"

namespace idr {

// What exactly went wrong with a reading. No layer below the captions writes a sentence for the
// user: it names the kind and passes the detail as data, and the captions put it in words.
enum class ReadProblemKind {
  none,
  cancelled,
  // The picture, before any engine saw it.
  notAPlainFile,  // a link, device or pipe
  picture,        // detail: picture
  // A person folder that gives no card to read.
  cardMissing,      // a portrait and no card
  cardOtherFormat,  // detail: words, the card's name, whose suffix is not the chosen one
  folderTooDeep,    // its path is longer than the system opens
  folderUnreadable,
  // One exchange with the service.
  cannotConnect,
  secureConnectionFailed,
  noAnswer,      // the service stopped answering (stall time-out)
  pastDeadline,  // the reply took longer than the exchange may
  replyTooLarge,
  replyCutOff,
  exchangeFailed,  // any other fault of the connection
  redirected,      // detail: words, the origin it pointed to (empty when no usable address)
  httpStatus,      // detail: code, the status
  // The token exchange.
  keyNotSendable,        // a key holds a control character
  tokenReplyUnreadable,  // the reply is not one JSON object
  tokenMalformed,        // the token has characters no token has
  unknownApiKey,         // the service does not know the API key
  wrongSecretKey,        // the secret key does not match the API key
  keysRefused,           // the service gave no token for another reason
  // The card exchange.
  replyUnreadable,       // no reply body, or not one JSON object
  replyHoldsZero,        // an escaped zero character that would cut a string short
  replyDuplicateMember,  // an object names a member twice: which copy was meant is unknown
  outOfMemory,
  serviceError,  // detail: code, the service's error_code (0 when it gave a message alone)
  // The checks of a reading.
  imageStatus,  // detail: words, the service's image_status
  numberType,   // detail: code, the service's idcard_number_type
  numberCheck,  // detail: numberCheck, and words: what was read, when the engine read it itself
  birthDateDisagrees,
  sexDisagrees,
  nameCheck,  // detail: nameCheck
  // What the engine on this machine saw in the photograph.
  pictureNotProcessable,  // the image library gave up on it
  pictureOutOfMemory,
  pictureNotDecodable,  // not a picture it can decode, or larger than it takes
  noCardInPicture,
  noNumberOnCard,
  notCardFront,      // the card's labels are not where the layout puts them; detail: words, the
                     // labels not seen, separated by "、"
  notCardFrontGrey,  // as notCardFront, in a picture without colour; detail: words, as there
  severalCards,      // another card beside the card
  birthDateUnsure,   // detail: words, the date read, which differs from the number's
  nameUnsure,        // detail: words, the name read (may be empty)
  // The offline engine's models.
  modelsMissing,    // detail: words, every file looked for, separated by "; "
  modelAltered,     // detail: words, the file whose content is not the pinned one
  modelTooLarge,    // detail: words, the file
  modelMismatch,    // detail: words, the net whose classes do not match the character list
  modelUnloadable,  // detail: words, the file OpenCV could not load
  offlineNotBuilt,  // this build of the program has no offline engine
};

// Every kind, for the tables that must cover them all.
inline constexpr ReadProblemKind kReadProblemKinds[] = {
    ReadProblemKind::none,
    ReadProblemKind::cancelled,
    ReadProblemKind::notAPlainFile,
    ReadProblemKind::picture,
    ReadProblemKind::cardMissing,
    ReadProblemKind::cardOtherFormat,
    ReadProblemKind::folderTooDeep,
    ReadProblemKind::folderUnreadable,
    ReadProblemKind::cannotConnect,
    ReadProblemKind::secureConnectionFailed,
    ReadProblemKind::noAnswer,
    ReadProblemKind::pastDeadline,
    ReadProblemKind::replyTooLarge,
    ReadProblemKind::replyCutOff,
    ReadProblemKind::exchangeFailed,
    ReadProblemKind::redirected,
    ReadProblemKind::httpStatus,
    ReadProblemKind::keyNotSendable,
    ReadProblemKind::tokenReplyUnreadable,
    ReadProblemKind::tokenMalformed,
    ReadProblemKind::unknownApiKey,
    ReadProblemKind::wrongSecretKey,
    ReadProblemKind::keysRefused,
    ReadProblemKind::replyUnreadable,
    ReadProblemKind::replyHoldsZero,
    ReadProblemKind::replyDuplicateMember,
    ReadProblemKind::outOfMemory,
    ReadProblemKind::serviceError,
    ReadProblemKind::imageStatus,
    ReadProblemKind::numberType,
    ReadProblemKind::numberCheck,
    ReadProblemKind::birthDateDisagrees,
    ReadProblemKind::sexDisagrees,
    ReadProblemKind::nameCheck,
    ReadProblemKind::pictureNotProcessable,
    ReadProblemKind::pictureOutOfMemory,
    ReadProblemKind::pictureNotDecodable,
    ReadProblemKind::noCardInPicture,
    ReadProblemKind::noNumberOnCard,
    ReadProblemKind::notCardFront,
    ReadProblemKind::notCardFrontGrey,
    ReadProblemKind::severalCards,
    ReadProblemKind::birthDateUnsure,
    ReadProblemKind::nameUnsure,
    ReadProblemKind::modelsMissing,
    ReadProblemKind::modelAltered,
    ReadProblemKind::modelTooLarge,
    ReadProblemKind::modelMismatch,
    ReadProblemKind::modelUnloadable,
    ReadProblemKind::offlineNotBuilt,
};

// A problem's kind with its detail; only the member its kind names is set.
struct ReadProblem {
  ReadProblemKind kind = ReadProblemKind::none;
  long long code = 0;  // an HTTP status, the service's error_code or idcard_number_type
  Text words;  // a redirect's origin or an image_status (as the service wrote them), or what the
               // engine on this machine read
  PictureProblem picture = PictureProblem::none;
  NumberCheck numberCheck = NumberCheck::valid;
  NameCheck nameCheck = NameCheck::ok;

  static ReadProblem of(ReadProblemKind kind) {
    ReadProblem problem;
    problem.kind = kind;
    return problem;
  }
  static ReadProblem withCode(ReadProblemKind kind, long long code) {
    ReadProblem problem = of(kind);
    problem.code = code;
    return problem;
  }
  static ReadProblem withWords(ReadProblemKind kind, Text words) {
    ReadProblem problem = of(kind);
    problem.words = std::move(words);
    return problem;
  }
};

}  // namespace idr
