#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "export/table_format.h"
#include "platform/stop_flag.h"
#include "session/engine_choice.h"
#include "session/session_observer.h"
#include "session/session_snapshot.h"
#include "text/text.h"
#include "workflow/batch_renaming.h"
#include "workflow/card_engines.h"
#include "workflow/roster.h"
#include "workflow/run_options.h"
#include "workflow/run_plan.h"
#include "workflow/run_undo.h"
#include "workflow/workflows.h"

namespace idr {

// Runs `call` on the session's thread after every call posted before it; callable from any
// thread. A window posts to its event loop; a test to a queue it drains.
using SessionPoster = std::function<void(std::function<void()> call)>;

// What a session uses beyond its options.
struct SessionServices {
  SessionPoster post;
  // The reader of each engine installed here; an engine without one is not chosen unasked.
  std::map<CardEngine, CardReaderFactory> engines = {{CardEngine::cloud, makeCardReader}};
};

// The answer to a command: whether it was carried out, and what the user must be told first
// when it was not for a reason of theirs (empty when nothing needs telling).
struct CommandAnswer {
  bool accepted = true;
  Text message;
};

// The rules of the window, with no window: every view maps its controls to these commands and
// shows the snapshot and what the observer says. Commands and snapshot belong to one thread,
// the session's; work runs on workers (the listing on its own, recognitions, runs and undos one
// after another on the queue of Workflows) and reports back through `services.post`, so the
// observer is always called on the session's thread, the end of every piece of work included.
class Session {
 public:
  // `options`: the service, the data folder and the default copy folder, and the controls'
  // values at the start (setOptions brings their changes).
  Session(SessionObserver& observer, SessionServices services, RunOptions options);
  ~Session();  // stops the work and waits for its threads
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const SessionSnapshot& snapshot() const { return snapshot_; }
  // The options the next run or drop gets: the engine chosen and its reads at once included.
  RunOptions runOptions() const;
  // Whether the user chose the engine in this session (only then is the choice kept).
  bool engineChosenByHand() const { return choice_.chosen.has_value(); }

  // The controls' values. A change of anything a plan depends on drops the plan.
  void setOptions(const RunOptions& options);
  // The engine of an earlier session, and the one the user chooses now.
  void setSavedEngine(std::optional<CardEngine> engine);
  void chooseEngine(CardEngine engine);

  // Adds the pictures of each folder (absolute) at the top of the list, one folder after the
  // other on a worker; a folder already listed with the same suffix is not listed again.
  void listFolders(const std::vector<Text>& folders);
  // Empties the list and the plan.
  void clear();
  // Reads every card and fills the plan table without changing a file.
  CommandAnswer preview();
  // Applies the plan, or reads the cards and renames when there is none.
  CommandAnswer apply();
  // Ends a listing at its next folder, or a run at its person in hand.
  void stop();
  // Puts back the run snapshot().undo names, or does again the one snapshot().redo names.
  void undo();
  void redo();
  // Reads each dropped picture in turn; the result goes to the clipboard.
  CommandAnswer dropPictures(const std::vector<Text>& paths);
  // A name typed for the person of plan row `row` whose name is in doubt; false (and nothing
  // changed) when it is no name or there is no plan.
  bool correctName(int row, const Text& typed);
  // Writes the last preview's or run's persons, with the names typed since, at `path`.
  CommandAnswer exportRoster(const Text& path, TableFormat format);
  // True when the view may close at once; otherwise the work is stopped and observer.closed()
  // follows once it has ended.
  bool close();

 private:
  class Reports;
  struct Link {
    Session* session;
  };
  struct ReportedRun {
    Text folder;  // the folder last listed: names the roster's sheet
    RunMode mode = RunMode::changeFiles;
    std::vector<PersonReport> persons;
  };

  // Runs `call` on the session's thread, unless the session is gone by then.
  void later(std::function<void(Session&)> call) const;
  CommandAnswer startRun(RunMode mode);
  void startUndo(const std::optional<OfferWords>& offer, bool redo);
  void startNextListing();
  void listingFound(const std::vector<Text>& paths);
  void listingEnded();
  void runEnded(const std::optional<BatchSummary>& summary);
  void undoEnded(const std::optional<UndoSummary>& summary);
  void jobEnded();
  void personReported(const PersonReport& report);
  void flushLog();
  void log(const Text& line, LogKind kind, LogRecord record = LogRecord::line);
  void dropPlan();
  void clearTable();
  void renamePicture(const Text& from, const Text& to);
  void showNamesGivenBack(const std::vector<RenamedBack>& renamed);
  PlanRow rowOf(const PersonReport& report) const;
  Roster rosterToExport() const;
  Text newNameFor(const PlannedPerson& person, const Text& name) const;
  void refreshOffers();
  void setState(SessionState state);
  bool free() const;  // nothing under way and not closing
  bool workUnderWay() const;
  void closeWhenIdle();
  void publish();

  SessionObserver& observer_;
  SessionServices services_;
  RunOptions options_;
  Text dataFolder_;
  EngineChoice choice_;
  SessionSnapshot snapshot_;
  std::shared_ptr<Link> link_;
  std::shared_ptr<Reports> reports_;
  std::unique_ptr<Workflows> workflows_;

  // The listing: folders waiting, the one being walked, and what was listed before.
  std::deque<Text> foldersToList_;
  std::thread listingThread_;
  StopFlag listingStop_;
  bool listing_ = false;
  Text listingFolder_;
  int listedPictures_ = 0;
  int listedPersons_ = 0;
  std::vector<std::pair<Text, Text>> listed_;  // real folder and suffix of each listing
  std::vector<Text> listedRoots_;              // as given: what plan rows are shown under
  std::vector<Text> unopened_;                 // folders the listings could not open
  Text lastListed_;

  // The work on the queue: runs, undos and drops not ended yet.
  int queuedJobs_ = 0;
  bool stopRequested_ = false;
  RunMode runMode_ = RunMode::changeFiles;
  std::vector<Text> runRows_;  // the rows and options of the run under way
  RunOptions runOptions_;
  bool redoing_ = false;
  BatchProgress lastProgress_;
  std::optional<Text> heldLine_;  // a person's line waits for the outcome that marks it
  int notAttempted_ = 0;
  Text notAttemptedReason_;
  std::shared_ptr<RunPlan> plan_;        // the plan a whole preview made
  std::shared_ptr<RunPlan> previewing_;  // the one a preview under way makes
  ReportedRun reporting_;
  std::optional<ReportedRun> reported_;  // for the roster
};

}  // namespace idr
