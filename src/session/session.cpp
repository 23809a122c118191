#include "session/session.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/native_path.h"
#include "recognition/person_name.h"
#include "workflow/captions.h"
#include "workflow/card_rows.h"
#include "workflow/chosen_folder.h"
#include "workflow/person_lines.h"
#include "workflow/picture_listing.h"
#include "workflow/run_defaults.h"

namespace idr {

namespace {

// A listing hands its pictures over in batches: one call per picture would flood the view's
// thread, and a batch this old is shown anyway, so the list grows as the walk goes.
constexpr std::size_t kListingBatch = 512;
constexpr auto kListingBatchAge = std::chrono::milliseconds(50);

// The folder part of a path, with its trailing separator; empty for a bare name.
Text folderPartOf(const Text& path) {
  return path.left(path.length() - nameOf(path).length());
}

Text withoutTrailingSeparator(const Text& folder) {
  const Text& separator = pathSeparatorText();
  if (folder.length() > separator.length() && folder.str().ends_with(separator.str()))
    return folder.left(folder.length() - separator.length());
  return folder;
}

LogKind kindOf(PersonOutcome outcome) {
  switch (outcome) {
    case PersonOutcome::renamed:
      return LogKind::succeeded;
    case PersonOutcome::planned:
      return LogKind::note;
    case PersonOutcome::failed:
      return LogKind::failed;
  }
  return LogKind::note;
}

// Whether two sets of options would give the same plan.
bool samePlanOptions(const RunOptions& a, const RunOptions& b) {
  return a.suffix == b.suffix && a.idKeyword == b.idKeyword &&
         a.portraitKeyword == b.portraitKeyword && a.separator == b.separator &&
         a.order == b.order && a.keys.apiKey == b.keys.apiKey &&
         a.keys.secretKey == b.keys.secretKey && a.requestsPerSecond == b.requestsPerSecond &&
         a.copyFolder == b.copyFolder;
}

}  // namespace

// What the worker reports, carried over to the session's thread in the order made.
class Session::Reports final : public RunObserver {
 public:
  explicit Reports(const Session& session) : session_(session) {}

  void pictureOpened(const Bytes& picture) override {
    session_.later([picture](Session& s) { s.observer_.pictureShown(picture); });
  }
  void readingStarted() override {
    session_.later([](Session& s) {
      s.snapshot_.status = {true, captions::statusRecognising()};
      s.publish();
    });
  }
  void resultReady(const ResultPieces& pieces) override {
    session_.later([pieces](Session& s) { s.observer_.resultShown(pieces); });
  }
  void recognitionEnded(const RecognitionOutcome& outcome, ResultCopy copy) override {
    session_.later([outcome, copy](Session& s) {
      if (outcome.recognised()) {
        s.snapshot_.status.shown = false;
        if (copy == ResultCopy::toClipboard) s.observer_.clipboardSet(outcome.resultText);
      } else {
        // The reason stays in view instead of a hidden label.
        s.snapshot_.status = {true, captions::statusFailedPrefix() + outcome.failure};
        // An earlier picture's text must not stay there as if it were this one's.
        if (copy == ResultCopy::toClipboard) {
          s.observer_.clipboardSet(Text());
          s.log(captions::filled(captions::dropNotRecognised(), {outcome.failure}),
                LogKind::failed);
        }
      }
      s.publish();
    });
  }
  void logLine(const Text& line) override {
    session_.later([line](Session& s) {
      s.flushLog();
      s.heldLine_ = line;
    });
  }
  void progress(const BatchProgress& progress) override {
    session_.later([progress](Session& s) {
      s.flushLog();
      s.lastProgress_ = progress;
      if (s.stopRequested_ || s.snapshot_.state == SessionState::closing) return;
      s.snapshot_.progress = {
          false, progress.done, progress.total,
          captions::filled(captions::progressCount(),
                           {Text::fromInteger(progress.done), Text::fromInteger(progress.total)})};
      s.publish();
    });
  }
  void personReported(const PersonReport& report) override {
    session_.later([report](Session& s) { s.personReported(report); });
  }

 private:
  const Session& session_;
};

Session::Session(SessionObserver& observer, SessionServices services, RunOptions options)
    : observer_(observer),
      services_(std::move(services)),
      options_(std::move(options)),
      dataFolder_(dataFolderFor(options_.dataFolder)),
      link_(std::make_shared<Link>(Link{this})) {
  reports_ = std::make_shared<Reports>(*this);
  // Each run and each drop reads cards with the engine its options name.
  CardReaderFactory makeReader = [engines = services_.engines](
                                     const RunOptions& runOptions,
                                     const std::shared_ptr<TokenCache>& tokens) {
    const auto installed = engines.find(runOptions.engine);
    if (installed != engines.end()) return installed->second(runOptions, tokens);
    return makeCardReader(runOptions, tokens);
  };
  workflows_ = std::make_unique<Workflows>(*reports_, std::move(makeReader));
  if (wholeKeyPair(options_.keys)) choice_.keysGivenBefore = true;
  snapshot_.status = {true, captions::statusWaiting()};
  snapshot_.progress.words = captions::progressIdle();
  snapshot_.undoNothingTip = captions::undoNothingTip();
  snapshot_.redoNothingTip = captions::redoNothingTip();
  snapshot_.engine = runOptions().engine;
  refreshOffers();
  publish();
}

Session::~Session() {
  listingStop_.request();
  workflows_.reset();  // stops the run in hand and waits for its worker
  if (listingThread_.joinable()) listingThread_.join();
}

void Session::later(std::function<void(Session&)> call) const {
  if (!services_.post) return;
  services_.post([link = std::weak_ptr<Link>(link_), call = std::move(call)] {
    if (const std::shared_ptr<Link> alive = link.lock()) call(*alive->session);
  });
}

RunOptions Session::runOptions() const {
  RunOptions options = options_;
  options.dataFolder = dataFolder_;
  const OfflineOffer offline = services_.engines.contains(CardEngine::offline)
                                   ? OfflineOffer::offered
                                   : OfflineOffer::notOffered;
  options.engine = idr::chooseEngine(choice_, options.keys, offline);
  // Each person's line names their folder under the one listed (the whole path when several
  // were); a folder the listing could not open is a person the run counts as failed.
  options.listedFolder = listedRoots_.size() == 1 ? listedRoots_.front() : Text();
  options.unopenedFolders = unopened_;
  setReadsAtOnce(options);
  return options;
}

void Session::setOptions(const RunOptions& options) {
  const bool planStays = samePlanOptions(options_, options);
  options_ = options;
  if (wholeKeyPair(options_.keys)) choice_.keysGivenBefore = true;
  snapshot_.engine = runOptions().engine;
  if (!planStays) dropPlan();
  publish();
}

void Session::setSavedEngine(std::optional<CardEngine> engine) {
  choice_.saved = engine;
  snapshot_.engine = runOptions().engine;
  publish();
}

void Session::chooseEngine(CardEngine engine) {
  const bool changed = engine != snapshot_.engine;
  choice_.chosen = engine;
  snapshot_.engine = engine;
  if (changed) dropPlan();
  publish();
}

bool Session::free() const {
  return snapshot_.state == SessionState::idle || snapshot_.state == SessionState::planned;
}

void Session::setState(SessionState state) {
  // Closing is the last state: the end of the work only lets the view go.
  if (snapshot_.state != SessionState::closing) snapshot_.state = state;
}

void Session::publish() {
  const SessionState state = snapshot_.state;
  const bool idle = free();
  const bool running = state == SessionState::previewing || state == SessionState::applying;
  EnabledActions& enabled = snapshot_.enabled;
  enabled.list = idle;
  enabled.clear = idle;
  enabled.preview = idle;
  enabled.apply = idle;
  enabled.stop = (running || state == SessionState::listing) && !stopRequested_;
  enabled.undo = idle && snapshot_.undo.has_value();
  enabled.redo = idle && snapshot_.redo.has_value();
  enabled.exportRoster = idle && reported_.has_value();
  observer_.snapshotChanged(snapshot_);
}

// ---- Listing -------------------------------------------------------------------------------

void Session::listFolders(const std::vector<Text>& folders) {
  if (!free() && snapshot_.state != SessionState::listing) return;
  for (const Text& folder : folders) foldersToList_.push_back(folder);
  if (!listing_) startNextListing();
}

void Session::startNextListing() {
  while (!foldersToList_.empty()) {
    const Text folder = foldersToList_.front();
    foldersToList_.pop_front();
    if (folder.empty()) continue;
    const FolderProblem problem = checkChosenFolder(folder);
    if (problem != FolderProblem::none) {
      log(folderProblemText(problem, folder), LogKind::failed);
      continue;
    }
    const Text real = canonicalFolder(folder).value_or(folder);
    const Text& suffix = options_.suffix;
    // A folder inside one listed before (or that one again) holds no picture not listed yet.
    const bool already = std::ranges::any_of(listed_, [&](const auto& before) {
      const Text& root = before.first;
      return before.second == suffix &&
             (real == root ||
              real.startsWith(withoutTrailingSeparator(root) + pathSeparatorText()));
    });
    if (already) {
      log(captions::filled(captions::listedAlready(), {folder}), LogKind::note);
      continue;
    }
    listed_.emplace_back(real, suffix);
    listedRoots_.push_back(withoutTrailingSeparator(folder));
    lastListed_ = folder;
    dropPlan();
    listing_ = true;
    listingFolder_ = folder;
    listedPictures_ = 0;
    listedPersons_ = 0;
    stopRequested_ = false;
    setState(SessionState::listing);
    if (listingThread_.joinable()) listingThread_.join();
    listingStop_.reset();
    listingThread_ = std::thread([this, folder, suffix] {
      std::vector<Text> batch;
      auto since = std::chrono::steady_clock::now();
      const auto handOver = [&] {
        if (!batch.empty())
          later([found = std::move(batch)](Session& s) { s.listingFound(found); });
        batch.clear();
        since = std::chrono::steady_clock::now();
      };
      const auto handOverWhenDue = [&] {
        if (batch.size() >= kListingBatch ||
            std::chrono::steady_clock::now() - since >= kListingBatchAge)
          handOver();
      };
      const ListingSink sink{
          [&](const Text& path) {
            batch.push_back(path);
            handOverWhenDue();
          },
          handOverWhenDue,
          [&](const Text& shown) {
            handOver();
            // A name the list could not hold exactly is said, not left out.
            later([shown](Session& s) {
              s.log(shown + captions::logNotListedPrefix() + captions::reasonNameNotText(),
                    LogKind::failed);
            });
          },
          [&](const Text& unopened) {
            later([unopened](Session& s) { s.unopened_.push_back(unopened); });
          }};
      listPictures(folder, suffix, sink, &listingStop_);
      handOver();
      later([](Session& s) { s.listingEnded(); });
    });
    publish();
    return;
  }
  publish();
}

void Session::listingFound(const std::vector<Text>& paths) {
  for (const Text& path : paths) {
    snapshot_.pictures.push_front(path);
    if (defaults::isNamed(nameOf(path), options_.idKeyword, options_.suffix)) ++listedPersons_;
  }
  listedPictures_ += static_cast<int>(paths.size());
  observer_.picturesListed(static_cast<int>(paths.size()));
}

void Session::listingEnded() {
  if (listingThread_.joinable()) listingThread_.join();
  listing_ = false;
  log(captions::filled(captions::listedCount(),
                       {Text::fromInteger(listedPictures_), Text::fromInteger(listedPersons_)}),
      LogKind::note);
  if (stopRequested_) foldersToList_.clear();
  stopRequested_ = false;
  setState(SessionState::idle);
  if (snapshot_.state == SessionState::closing) {
    closeWhenIdle();
    return;
  }
  startNextListing();
}

void Session::clear() {
  if (!free()) return;
  snapshot_.pictures.clear();
  listed_.clear();
  listedRoots_.clear();
  unopened_.clear();
  dropPlan();
  observer_.picturesChanged();
  observer_.pictureShown(Bytes());
  publish();
}

// ---- Runs ----------------------------------------------------------------------------------

CommandAnswer Session::preview() {
  return startRun(RunMode::dryRun);
}

CommandAnswer Session::apply() {
  return startRun(RunMode::changeFiles);
}

CommandAnswer Session::startRun(RunMode mode) {
  if (!free()) return {false, {}};
  RunOptions options = runOptions();
  if (options.engine == CardEngine::cloud && !wholeKeyPair(options.keys))
    return {false, captions::needKeysForCloud()};
  runMode_ = mode;
  stopRequested_ = false;
  lastProgress_ = {};
  heldLine_.reset();
  notAttempted_ = 0;
  notAttemptedReason_ = {};
  std::vector<Text> rows(snapshot_.pictures.begin(), snapshot_.pictures.end());
  runRows_ = plan_ && mode == RunMode::changeFiles ? plan_->rows : rows;
  runOptions_ = plan_ && mode == RunMode::changeFiles ? plan_->options : options;
  reporting_ = {lastListed_, mode, {}};
  reported_.reset();

  const CardEngineEntry& entry = cardEngineEntry(options.engine);
  const Text engine = entry.caption();
  log(captions::filled(
          captions::logRunEngine(),
          {entry.site == EngineSite::service
               ? captions::filled(captions::logRunLimit(),
                                  {engine, Text::fromInteger(options.requestsPerSecond)})
               : engine}),
      LogKind::note);
  snapshot_.progress = {true, 0, 0, captions::progressPreparing()};
  const auto ended = [this](const std::optional<BatchSummary>& summary) {
    later([summary](Session& s) { s.runEnded(summary); });
  };
  ++queuedJobs_;
  if (mode == RunMode::dryRun) {
    // A new preview replaces the table, whatever it showed before.
    plan_.reset();
    clearTable();
    previewing_ = std::make_shared<RunPlan>();
    previewing_->rows = rows;
    previewing_->options = options;
    previewing_->options.mode = RunMode::changeFiles;
    setState(SessionState::previewing);
    workflows_->onPreviewClicked(std::move(rows), std::move(options), previewing_->readings, ended);
  } else if (plan_) {
    // The preview's rows and options: any change since would have dropped the plan. The run
    // takes the plan as it is now; a name typed while it runs is not half seen.
    auto plan = std::make_shared<const RunPlan>(*plan_);
    setState(SessionState::applying);
    workflows_->onStartClicked(plan->rows, plan->options, plan, ended);
  } else {
    clearTable();
    setState(SessionState::applying);
    workflows_->onStartClicked(std::move(rows), std::move(options), nullptr, ended);
  }
  publish();
  return {};
}

void Session::flushLog() {
  if (!heldLine_) return;
  log(*heldLine_, LogKind::note);
  heldLine_.reset();
}

void Session::log(const Text& line, LogKind kind, LogRecord record) {
  observer_.logLine(line, kind, record);
}

void Session::personReported(const PersonReport& report) {
  if (heldLine_) {
    const Text line = *heldLine_;
    heldLine_.reset();
    if (report.attempt == PersonAttempt::notAttempted) {
      // The persons a stop left are told in one line when the run ends.
      ++notAttempted_;
      notAttemptedReason_ = report.reason;
    } else {
      // The workflow's line names the person's folder already.
      log(line, kindOf(report.outcome));
    }
  }
  reporting_.persons.push_back(report);
  PlanRow row = rowOf(report);
  if (runMode_ == RunMode::dryRun) {
    row.nameEditable = report.nameDoubt == NameDoubt::userMayConfirm;
    if (previewing_) {
      PlannedPerson person;
      person.card = report.card;
      person.portrait = report.portrait;
      person.number = report.number;
      person.name = report.name;
      person.newPath = report.newPath;
      person.outcome = report.outcome;
      person.reason = report.reason;
      person.nameDoubt = report.nameDoubt;
      previewing_->persons.push_back(person);
    }
    snapshot_.rows.push_back(row);
    observer_.planRowAdded(static_cast<int>(snapshot_.rows.size()) - 1);
    return;
  }
  const auto same = std::ranges::find(snapshot_.rows, row.card, &PlanRow::card);
  if (same == snapshot_.rows.end()) {
    snapshot_.rows.push_back(row);
    observer_.planRowAdded(static_cast<int>(snapshot_.rows.size()) - 1);
  } else {
    *same = row;
    observer_.planRowChanged(static_cast<int>(same - snapshot_.rows.begin()));
  }
  // The list shows the files as they are now.
  if (report.outcome == PersonOutcome::renamed && !report.portrait.empty() &&
      report.portrait != report.newPath)
    renamePicture(report.portrait, report.newPath);
}

PlanRow Session::rowOf(const PersonReport& report) const {
  PlanRow row;
  row.card = report.card;
  row.portrait = report.portrait;
  row.name = report.name;
  row.newName = report.newPath.empty() ? Text() : nameOf(report.newPath);
  // Under the listed folder that holds it: the same start of every path says nothing. With
  // several folders listed, the listed one's name comes first, so that two "张三" differ.
  const Text folder = folderOfPath(report.card);
  row.folder = folder;
  for (const Text& root : listedRoots_) {
    if (folder != root && !folder.startsWith(root + pathSeparatorText())) continue;
    row.folder = folderUnderListed(folder, root);
    if (listedRoots_.size() > 1 && folder != root)
      row.folder = nameOf(root) + pathSeparatorText() + row.folder;
    break;
  }
  switch (report.outcome) {
    case PersonOutcome::planned:
      row.status = captions::planWillRename();
      break;
    case PersonOutcome::renamed:
      row.status = captions::planRenamed();
      break;
    case PersonOutcome::failed:
      row.status = report.attempt == PersonAttempt::notAttempted
                       ? captions::rosterNotProcessed() + captions::fullWidthColon() + report.reason
                       : captions::planCannotRename() + report.reason;
      row.failed = true;
      break;
  }
  return row;
}

void Session::renamePicture(const Text& from, const Text& to) {
  for (std::size_t at = 0; at < snapshot_.pictures.size(); ++at) {
    if (snapshot_.pictures[at] != from) continue;
    snapshot_.pictures[at] = to;
    observer_.pictureRenamed(static_cast<int>(at));
  }
}

void Session::runEnded(const std::optional<BatchSummary>& summary) {
  flushLog();
  --queuedJobs_;
  if (!summary) {
    // Stopped before it began: every person of its rows is one it did not reach.
    notAttempted_ = static_cast<int>(distinctCards(runRows_, runOptions_).size());
    notAttemptedReason_ = captions::stopCancelled();
    lastProgress_ = {0, notAttempted_};
  }
  runRows_.clear();
  if (notAttempted_ > 0) {
    log(captions::filled(captions::notAttemptedCount(),
                         {Text::fromInteger(notAttempted_), notAttemptedReason_}),
        LogKind::failed);
  }
  BatchSummary ended = summary.value_or(BatchSummary{});
  if (!summary) {
    ended.persons = ended.notAttempted = notAttempted_;
    ended.stopped = true;
    ended.stop = RunStop::cancelled;
    ended.stopReason = captions::stopCancelled();
    ended.mode = runMode_;
  }
  // The window's undo is its button, not the command the line names.
  BatchSummary shown = ended;
  shown.journal = {};
  log(runSummaryLine(shown), ended.failed > 0 ? LogKind::failed : LogKind::note,
      LogRecord::summary);
  // A run stopped before it began reported no one: there is no roster of it.
  if (summary) reported_ = std::move(reporting_);
  reporting_ = {};
  const int total = summary ? summary->persons : std::max(lastProgress_.total, 0);
  snapshot_.progress = {
      false, lastProgress_.done, total,
      captions::filled(ended.stopped ? captions::progressStopped() : captions::progressDone(),
                       {Text::fromInteger(lastProgress_.done), Text::fromInteger(total)})};
  // A stop leaves no card being read.
  if (snapshot_.status.words == captions::statusRecognising()) snapshot_.status.shown = false;
  snapshot_.queuedDrops = 0;
  stopRequested_ = false;
  if (runMode_ == RunMode::dryRun) {
    // Only a whole preview is a plan; one the user stopped, or made stale meanwhile, is not.
    if (previewing_ && !ended.stopped) plan_ = previewing_;
    previewing_.reset();
  } else {
    // Applied: the files are as the run left them, and the next run reads them afresh.
    plan_.reset();
  }
  setState(plan_ ? SessionState::planned : SessionState::idle);
  refreshOffers();
  publish();
  closeWhenIdle();
}

void Session::stop() {
  const SessionState state = snapshot_.state;
  if (state == SessionState::listing) {
    listingStop_.request();
    foldersToList_.clear();
  } else if (state == SessionState::previewing || state == SessionState::applying) {
    workflows_->requestStop();
    snapshot_.progress.words = captions::progressStopping();
  } else {
    return;
  }
  stopRequested_ = true;
  publish();
}

// ---- Plan ----------------------------------------------------------------------------------

void Session::clearTable() {
  snapshot_.rows.clear();
  observer_.planCleared();
}

void Session::dropPlan() {
  if (!plan_ && !previewing_ && snapshot_.rows.empty() && !reported_) return;
  plan_.reset();
  previewing_.reset();
  if (snapshot_.state == SessionState::planned) setState(SessionState::idle);
  if (!free()) return;
  // The roster is of the persons the table shows.
  clearTable();
  reported_.reset();
}

Text Session::newNameFor(const PlannedPerson& person, const Text& name) const {
  if (checkPersonName(name) != NameCheck::ok) return {};
  const Text stem = portraitStemFor(person.number, name, plan_->options);
  return stem.empty() ? Text() : stem + plan_->options.suffix;
}

bool Session::correctName(int row, const Text& typed) {
  if (snapshot_.state != SessionState::planned || !plan_ || row < 0 ||
      row >= static_cast<int>(plan_->persons.size()) ||
      row >= static_cast<int>(snapshot_.rows.size()))
    return false;
  const auto at = static_cast<std::size_t>(row);
  PlannedPerson& person = plan_->persons[at];
  PlanRow& shown = snapshot_.rows[at];
  if (!shown.nameEditable) return false;
  const Text name = typed.trimmed();
  const Text newName = newNameFor(person, name);
  if (newName.empty()) return false;  // not a name: the row stays as it was
  person.confirmedName = name;
  shown.name = name;
  shown.newName = newName;
  shown.nameConfirmed = true;
  shown.failed = false;
  shown.status = captions::planWillRename() + captions::logNameConfirmed();
  observer_.planRowChanged(row);
  return true;
}

// ---- Undo and redo -------------------------------------------------------------------------

void Session::refreshOffers() {
  const RunOffers offers = runOffers(dataFolder_);
  const auto words = [](const std::optional<RunOffer>& run, const Text& tip,
                        const Text& question) -> std::optional<OfferWords> {
    if (!run) return std::nullopt;
    const Text time = Text(localTimeOfUtc(run->time).value_or(run->time));
    const std::initializer_list<Text> values{time, run->folder, Text::fromInteger(run->persons)};
    return OfferWords{*run, captions::filled(tip, values), captions::filled(question, values)};
  };
  snapshot_.undo = words(offers.undo, captions::undoTip(), captions::undoQuestion());
  snapshot_.redo = words(offers.redo, captions::redoTip(), captions::redoQuestion());
}

void Session::undo() {
  startUndo(snapshot_.undo, false);
}

void Session::redo() {
  startUndo(snapshot_.redo, true);
}

void Session::startUndo(const std::optional<OfferWords>& offer, bool redo) {
  if (!free() || !offer) return;
  redoing_ = redo;
  setState(SessionState::undoing);
  heldLine_.reset();
  ++queuedJobs_;
  const auto ended = [this](const std::optional<UndoSummary>& summary) {
    later([summary](Session& s) { s.undoEnded(summary); });
  };
  if (redo) {
    workflows_->onRedoLastUndoClicked(offer->run.journal, dataFolder_, ended);
  } else {
    workflows_->onUndoLastRunClicked(offer->run.journal, dataFolder_, ended);
  }
  publish();
}

void Session::undoEnded(const std::optional<UndoSummary>& ended) {
  flushLog();
  --queuedJobs_;
  const UndoSummary summary = ended.value_or(UndoSummary{});  // none: dropped
  const bool complete = summary.journalRead && summary.left == 0;
  log(captions::filled(redoing_ ? captions::redoFinished() : captions::undoFinished(),
                       {Text::fromInteger(summary.undone), Text::fromInteger(summary.left)}),
      complete ? LogKind::note : LogKind::failed);
  // The names the undo gave back are the list's again.
  showNamesGivenBack(summary.renamedBack);
  plan_.reset();
  clearTable();
  reported_.reset();  // the roster would name files that have other names now
  redoing_ = false;
  setState(SessionState::idle);
  refreshOffers();
  publish();
  closeWhenIdle();
}

// The journal names files by their real paths, the list as they were listed: a row is matched
// by the real path of its folder.
void Session::showNamesGivenBack(const std::vector<RenamedBack>& renamed) {
  if (renamed.empty()) return;
  std::map<Text, Text> givenBack;
  for (const RenamedBack& back : renamed) givenBack[back.from] = nameOf(back.to);
  std::map<Text, std::optional<Text>> realFolders;
  for (std::size_t at = 0; at < snapshot_.pictures.size(); ++at) {
    const Text& row = snapshot_.pictures[at];
    const Text folder = folderPartOf(row);
    auto [known, added] = realFolders.try_emplace(folder);
    if (added) known->second = canonicalFolder(folder.empty() ? Text(".") : folder);
    if (!known->second) continue;
    const auto found = givenBack.find(*known->second + pathSeparatorText() + nameOf(row));
    if (found == givenBack.end()) continue;
    snapshot_.pictures[at] = folder + found->second;
    observer_.pictureRenamed(static_cast<int>(at));
  }
}

// ---- Drops, roster, close ------------------------------------------------------------------

CommandAnswer Session::dropPictures(const std::vector<Text>& paths) {
  if (snapshot_.state == SessionState::closing) return {false, {}};
  int queued = 0;
  const bool accepted = workflows_->onPictureDropped(
      paths, runOptions(), [this] { later([](Session& s) { s.jobEnded(); }); });
  if (!accepted) return {false, captions::halfKeyPair()};
  for (const Text& path : paths) queued += path.empty() ? 0 : 1;
  queuedJobs_ += queued;
  // Drops wait for the work in hand; say so at once rather than seem to ignore them.
  if (!free() && snapshot_.state != SessionState::listing) {
    snapshot_.queuedDrops += queued;
    publish();
  }
  return {};
}

void Session::jobEnded() {
  --queuedJobs_;
  closeWhenIdle();
}

Roster Session::rosterToExport() const {
  Roster roster;
  if (!reported_) return roster;
  roster.runFolder = reported_->folder;
  const bool planOfThisPreview = reported_->mode == RunMode::dryRun && plan_ &&
                                 plan_->persons.size() == reported_->persons.size();
  for (std::size_t row = 0; row < reported_->persons.size(); ++row) {
    PersonReport person = reported_->persons[row];
    // A name typed into the preview's plan is what the run will rename the portrait after.
    const Text typedName = planOfThisPreview && !plan_->persons[row].confirmedName.empty()
                               ? newNameFor(plan_->persons[row], plan_->persons[row].confirmedName)
                               : Text();
    if (!typedName.empty()) {
      person.name = plan_->persons[row].confirmedName;
      person.nameSource = NameSource::user;
      // The user read the name off the card: it is no longer a field the checks refused.
      std::erase(person.refusedFields, CardFieldKind::name);
      person.outcome = PersonOutcome::planned;
      person.reason = {};
      person.newPath = folderPartOf(person.card) + typedName;
    }
    roster.persons.push_back(rosterPersonOf(person));
  }
  return roster;
}

CommandAnswer Session::exportRoster(const Text& path, TableFormat format) {
  if (!free() || !reported_) return {false, {}};
  const Roster roster = rosterToExport();
  const TableWrite written = writeRosterFile(path, roster, format);
  if (!written.ok()) {
    const Text message = captions::filled(captions::rosterNotSaved(),
                                          {path, captions::rosterWriteFailure(written.failure)});
    log(message, LogKind::failed);
    return {false, message};
  }
  log(captions::filled(captions::rosterSaved(),
                       {path, Text::fromInteger(static_cast<long long>(roster.persons.size()))}),
      LogKind::note);
  return {};
}

bool Session::workUnderWay() const {
  return listing_ || queuedJobs_ > 0;
}

bool Session::close() {
  if (snapshot_.state == SessionState::closing) return !workUnderWay();
  // Stop a listing at its next folder and a run at once (a transfer in flight is cancelled; the
  // person in hand is finished or put back); the view goes once the work has ended.
  snapshot_.state = SessionState::closing;
  foldersToList_.clear();
  if (!workUnderWay()) {
    publish();
    return true;
  }
  listingStop_.request();
  workflows_->requestStop();
  snapshot_.progress.words = captions::progressClosing();
  publish();
  return false;
}

void Session::closeWhenIdle() {
  if (snapshot_.state == SessionState::closing && !workUnderWay()) observer_.closed();
}

}  // namespace idr
