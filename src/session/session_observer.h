#pragma once

#include "session/session_snapshot.h"
#include "text/bytes.h"
#include "text/text.h"
#include "workflow/run_observer.h"

namespace idr {

enum class LogKind { succeeded, failed, note };
// A run's closing line is set apart from the persons' lines.
enum class LogRecord { line, summary };

// What a session tells its view, on the session's thread, each change once it is made: the view
// reads the rest from the snapshot. Every call is optional.
class SessionObserver {
 public:
  virtual ~SessionObserver() = default;

  // The state, the actions, the progress, the status, the offers or the engine changed.
  virtual void snapshotChanged(const SessionSnapshot& /*snapshot*/) {}
  // `count` pictures were put at the top of the list: snapshot.pictures[0, count).
  virtual void picturesListed(int /*count*/) {}
  // The row `row` of the list shows a file by its new name.
  virtual void pictureRenamed(int /*row*/) {}
  // The list was emptied.
  virtual void picturesChanged() {}
  // The plan table was emptied, got a row at its end, or had row `row` changed.
  virtual void planCleared() {}
  virtual void planRowAdded(int /*row*/) {}
  virtual void planRowChanged(int /*row*/) {}
  virtual void logLine(const Text& /*line*/, LogKind /*kind*/, LogRecord /*record*/) {}
  // The picture being read, and the result box's new text in its pieces.
  virtual void pictureShown(const Bytes& /*picture*/) {}
  virtual void resultShown(const ResultPieces& /*pieces*/) {}
  // The clipboard gets `text`; an empty text empties it.
  virtual void clipboardSet(const Text& /*text*/) {}
  // The session has stopped its work after close(): the view may go.
  virtual void closed() {}
};

}  // namespace idr
