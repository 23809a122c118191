#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "session/run_offers.h"
#include "text/text.h"
#include "workflow/card_engines.h"

namespace idr {

// Where the session is; each state allows its own commands (see EnabledActions).
enum class SessionState {
  idle,        // nothing under way and no plan
  listing,     // folders are being walked for pictures
  previewing,  // a preview reads the cards
  planned,     // a whole preview's plan waits to be applied
  applying,    // a run changes files
  undoing,     // an undo (or a redo) puts files back
  closing,     // the work is being stopped so that the view can close
};

// The commands a view offers now.
struct EnabledActions {
  bool list = false;
  bool clear = false;
  bool preview = false;
  bool apply = false;
  bool stop = false;
  bool undo = false;
  bool redo = false;
  bool exportRoster = false;
};

// How far the work under way (or the last one) got, with its words.
struct SessionProgress {
  bool busy = false;  // under way, the total not yet known
  int done = 0;
  int total = 0;
  Text words;
};

// What the view shows under the picture.
struct SessionStatus {
  bool shown = true;
  Text words;
};

// One person of the plan table: what a preview would do, or a run did, with their folder.
struct PlanRow {
  Text card;      // the identity-card picture's path
  Text portrait;  // the portrait's path; empty when the card could not be read
  Text folder;    // the person's folder, relative to the listed folder that holds it
  Text name;
  Text newName;  // the portrait's whole new file name; empty when it is not (to be) renamed
  Text status;
  bool failed = false;
  bool nameEditable = false;  // the name is in doubt and the user may type it
  bool nameConfirmed = false;
};

// An undo or redo as the view offers it: the button's tip and the question asked first.
struct OfferWords {
  RunOffer run;
  Text tip;
  Text question;
};

// Everything a view shows of the session, apart from the log, the result box and the
// clipboard, which change by the observer's calls alone.
struct SessionSnapshot {
  SessionState state = SessionState::idle;
  CardEngine engine = CardEngine::cloud;
  EnabledActions enabled;
  SessionProgress progress;
  SessionStatus status;
  std::optional<OfferWords> undo;
  std::optional<OfferWords> redo;
  Text undoNothingTip;
  Text redoNothingTip;
  int queuedDrops = 0;        // dropped pictures waiting for the work in hand
  std::deque<Text> pictures;  // the picture list, top row first
  std::vector<PlanRow> rows;  // the plan table
};

}  // namespace idr
