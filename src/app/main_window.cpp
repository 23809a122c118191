#include "app/main_window.h"

#include <algorithm>
#include <limits>
#include <map>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/log_view.h"
#include "app/picture_list_model.h"
#include "app/picture_preview.h"
#include "app/queued_run_observer.h"
#include "app/remembered_keys.h"
#include "app/run_plan_model.h"
#include "app/text_conversion.h"
#include "app/window_placement.h"
#include "app/window_run_effects.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "recognition/person_name.h"
#include "workflow/captions.h"
#include "workflow/chosen_folder.h"
#include "workflow/run_defaults.h"

namespace idr {

namespace {

QString chooseFolderWithDialog(QWidget* owner, const QString& start) {
  return QFileDialog::getExistingDirectory(owner, toQString(captions::folderDialogTitle()), start);
}

QString chooseRosterFileWithDialog(QWidget* owner, const QString& start, const QString& filters,
                                   QString* chosenFilter) {
  return QFileDialog::getSaveFileName(owner, toQString(captions::rosterDialogTitle()), start,
                                      filters, chosenFilter);
}

void showMessageBox(QWidget* owner, const QString& message) {
  QMessageBox::warning(owner, toQString(captions::windowTitle()), message);
}

// Pictures larger than this are not read for a preview: a click must not stall the window.
constexpr qint64 kLargestPreviewFile = qint64{64} * 1024 * 1024;

// How long a close may wait for the work to stop before the window goes out of sight.
constexpr int kCloseGraceMs = 1500;

// A listing runs on the window's thread and handles the window's events between folders and
// pictures. Handling them at most this often keeps the window redrawn well within 100 ms, while a
// tree of many small folders does not spend its time relaying out a list that grows by a few rows.
constexpr qint64 kEventIntervalMs = 40;

QString shownTime(const std::string& journalTime) {
  const QDateTime utc = QDateTime::fromString(QString::fromStdString(journalTime), Qt::ISODate);
  if (!utc.isValid()) return QString::fromStdString(journalTime);
  return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The local files of a drag, in the order the source lists them; text and web links give none.
QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

}  // namespace

const QUrl& MainWindow::keyManagementPage() {
  static const QUrl page(QStringLiteral("https://console.bce.baidu.com/ai/#/ai/ocr/app/list"));
  return page;
}

MainWindow::MainWindow(RunOptions options, WindowServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      baseOptions_(std::move(options)),
      dataFolder_(dataFolderFor(baseOptions_.dataFolder)),
      chooseFolder_(chooseFolderWithDialog),
      showMessage_(showMessageBox),
      chooseRosterFile_(chooseRosterFileWithDialog) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(toQString(captions::windowTitle()));
  // Opens at 1640 x 554 where the screen has room (fitOntoScreen); on a smaller screen the
  // controls keep their sizes and the window scrolls.
  resize(kOpeningOuterSize);
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(12);
  setFont(font);

  createControls();
  nameControls();

  effects_ = std::make_unique<WindowRunEffects>(
      RunWidgets{previewPicture_, statusLabel_, resultEdit_, logView_},
      [this](const BatchProgress& progress) { showProgress(progress); },
      [this](const PersonReport& report) { showPersonReport(report); });
  reports_ = std::make_unique<QueuedRunObserver>(this, *effects_);
  // Each run and each drop reads cards with the engine its options name.
  CardReaderFactory makeReader = [engines = services_.engines](
                                     const RunOptions& options,
                                     const std::shared_ptr<TokenCache>& tokens) {
    const auto installed = engines.find(options.engine);
    if (installed != engines.end()) return installed->second(options, tokens);
    return makeCardReader(options, tokens);
  };
  workflows_ = std::make_unique<Workflows>(*reports_, std::move(makeReader));

  if (services_.settings != nullptr) {
    WindowSettings defaults = currentSettings();
    defaults.engine.reset();
    applySettings(loadWindowSettings(*services_.settings, defaults));
  }
  if (services_.keyStore != nullptr) {
    rememberedKeys_ = new RememberedKeys(*services_.keyStore, rememberKeysBox_, apiKeyEdit_,
                                         secretKeyEdit_, this);
  } else {
    rememberKeysBox_->setEnabled(false);
    rememberKeysBox_->setToolTip(toQString(captions::noKeyringTip()));
  }
  connectControls();
  addShortcuts();
  onCreated();
  if (rememberedKeys_ != nullptr)
    rememberedKeys_->restore();
  else
    onKeysRestored(false);
  // A run of an earlier session can still be undone.
  showUndoableRun();
  showRunButtons();
}

MainWindow::~MainWindow() {
  // Normally the close has already waited for the work; otherwise it is stopped and waited for
  // here, before the observers it reports to go.
  workflows_.reset();
}

CardEngine MainWindow::engine() const {
  // The box lists the engines in the registry's order.
  const auto engines = cardEngines();
  const int chosen = engineCombo_->currentIndex();
  if (engineChosenInSession_ && chosen >= 0 && chosen < static_cast<int>(engines.size()))
    return engines[chosen].engine;
  // Keys typed in are meant to be used.
  if (!apiKeyEdit_->text().isEmpty() && !secretKeyEdit_->text().isEmpty()) return CardEngine::cloud;
  if (!services_.engines.contains(CardEngine::offline)) return CardEngine::cloud;
  return savedEngine_.value_or(CardEngine::offline);
}

void MainWindow::onCreated() {
  // Files dropped anywhere on the window reach the window itself: no control takes a drop of
  // its own (an edit box would otherwise paste the file's path into itself).
  for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
  setAcceptDrops(true);
}

void MainWindow::connectControls() {
  connect(openFolderButton_, &QPushButton::clicked, this, &MainWindow::onOpenFolderClicked);
  connect(startButton_, &QPushButton::clicked, this, &MainWindow::onStartClicked);
  connect(previewButton_, &QPushButton::clicked, this, &MainWindow::onPreviewClicked);
  connect(stopButton_, &QPushButton::clicked, this, &MainWindow::onStopClicked);
  connect(undoButton_, &QPushButton::clicked, this, &MainWindow::onUndoClicked);
  connect(clearListButton_, &QPushButton::clicked, this, &MainWindow::onClearListClicked);
  connect(rosterButton_, &QPushButton::clicked, this, &MainWindow::onRosterClicked);
  connect(chooseCopyFolderButton_, &QPushButton::clicked, this, &MainWindow::chooseCopyFolder);
  connect(openCopyFolderButton_, &QPushButton::clicked, this, &MainWindow::openCopyFolder);
  connect(logView_, &LogView::saveRequested, this, &MainWindow::saveLog);
  // A click and the arrow keys alike show the picture of the row they reach.
  connect(pictureListView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) onPictureRowChosen(current.row());
          });
  connect(pictureListView_, &QTreeView::clicked, this,
          [this](const QModelIndex& index) { onPictureRowChosen(index.row()); });
  connect(failuresOnlyBox_, &QCheckBox::toggled, this, [this](bool only) {
    planFilter_->setFilterFixedString(only ? QStringLiteral("1") : QString());
  });
  connect(runPlan_, &RunPlanModel::nameConfirmed, this, [this](int row, const QString& name) {
    if (!plan_ || row < 0 || row >= static_cast<int>(plan_->persons.size())) return;
    plan_->persons[static_cast<std::size_t>(row)].confirmedName = fromQString(name);
  });
  connect(engineCombo_, &QComboBox::activated, this, [this](int) {
    engineChosenInSession_ = true;
    showEngine();
    dropPlan();
  });
  // The engine shown follows the keys until the user chooses one.
  for (QLineEdit* key : {apiKeyEdit_, secretKeyEdit_})
    connect(key, &QLineEdit::textChanged, this, [this] { showEngine(); });
  // A plan holds for the options it was made with.
  for (QLineEdit* edit : {apiKeyEdit_, secretKeyEdit_, idKeywordEdit_, portraitKeywordEdit_,
                          separatorEdit_, copyFolderEdit_})
    connect(edit, &QLineEdit::textChanged, this, &MainWindow::dropPlan);
  connect(suffixCombo_, &QComboBox::currentIndexChanged, this, &MainWindow::dropPlan);
  connect(idFirstRadio_, &QRadioButton::toggled, this, &MainWindow::dropPlan);
  connect(nameFirstRadio_, &QRadioButton::toggled, this, &MainWindow::dropPlan);
  connect(qpsSpin_, &QSpinBox::valueChanged, this, &MainWindow::dropPlan);
  if (rememberedKeys_ != nullptr) {
    connect(rememberedKeys_, &RememberedKeys::restored, this, &MainWindow::onKeysRestored);
    connect(rememberedKeys_, &RememberedKeys::storeUnavailable, this, [this] {
      logView_->appendLine(toQString(captions::keyringUnavailable()), LogLineKind::failed);
    });
  }
  secretKeyLabel_->installEventFilter(this);
  runWatch_ = new QTimer(this);
  runWatch_->setInterval(50);
  connect(runWatch_, &QTimer::timeout, this, &MainWindow::watchRun);
}

void MainWindow::applySettings(const WindowSettings& settings) {
  lastFolder_ = settings.folder;
  rosterFolder_ = settings.rosterFolder;
  // An unknown or empty suffix leaves the list at its first entry.
  suffixCombo_->setCurrentIndex(std::max(0, suffixCombo_->findText(settings.suffix)));
  idKeywordEdit_->setText(settings.idKeyword);
  portraitKeywordEdit_->setText(settings.portraitKeyword);
  separatorEdit_->setText(settings.separator);
  (settings.order == NameOrder::nameFirst ? nameFirstRadio_ : idFirstRadio_)->setChecked(true);
  if (settings.queriesPerSecond > 0) qpsSpin_->setValue(settings.queriesPerSecond);
  savedEngine_ = settings.engine;
  showEngine();
}

WindowSettings MainWindow::currentSettings() const {
  WindowSettings settings;
  settings.folder = lastFolder_;
  settings.rosterFolder = rosterFolder_;
  settings.suffix = suffixCombo_->currentText();
  settings.idKeyword = idKeywordEdit_->text();
  settings.portraitKeyword = portraitKeywordEdit_->text();
  settings.separator = separatorEdit_->text();
  settings.order = nameFirstRadio_->isChecked() ? NameOrder::nameFirst : NameOrder::numberFirst;
  settings.engine = engineChosenInSession_ ? std::optional<CardEngine>(engine()) : savedEngine_;
  settings.queriesPerSecond = qpsSpin_->value();
  return settings;
}

void MainWindow::saveSettings() {
  if (services_.settings != nullptr) saveWindowSettings(*services_.settings, currentSettings());
}

void MainWindow::onKeysRestored(bool) {
  showEngine();
}

void MainWindow::showEngine() {
  const CardEngine engine = this->engine();
  const auto engines = cardEngines();
  const auto shown = std::ranges::find(engines, engine, &CardEngineEntry::engine);
  engineCombo_->setCurrentIndex(static_cast<int>(shown - engines.begin()));
  // The request limit is the service's.
  qpsSpin_->setEnabled(cardEngineEntry(engine).site == EngineSite::service);
}

RunOptions MainWindow::runOptions() const {
  RunOptions options = baseOptions_;
  options.suffix = defaults::pictureSuffix(suffixCombo_->currentIndex());
  options.idKeyword = fromQString(idKeywordEdit_->text());
  options.portraitKeyword = fromQString(portraitKeywordEdit_->text());
  options.separator = fromQString(separatorEdit_->text());
  options.order = idFirstRadio_->isChecked()     ? NameOrder::numberFirst
                  : nameFirstRadio_->isChecked() ? NameOrder::nameFirst
                                                 : NameOrder::unselected;
  options.keys = {fromQString(apiKeyEdit_->text()), fromQString(secretKeyEdit_->text())};
  options.requestsPerSecond = qpsSpin_->value();
  options.engine = engine();
  const QString copies = copyFolderEdit_->text().trimmed();
  if (!copies.isEmpty()) options.copyFolder = fromQString(QDir::toNativeSeparators(copies));
  options.dataFolder = dataFolder_;
  return options;
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // Before the first show the window belongs to no screen yet, and the window manager adds
  // its frame only once the window is mapped.
  fitOntoScreen(*this);
  const QSize frame = frameGeometry().size() - size();
  QTimer::singleShot(150, this, [this, frame] {
    if (frameGeometry().size() - size() != frame) fitOntoScreen(*this);
  });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == secretKeyLabel_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    onSecretKeyLabelPressed();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::onSecretKeyLabelPressed() {
  QDesktopServices::openUrl(keyManagementPage());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QStringList files = droppedFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  std::vector<Text> paths;
  for (const QString& file : files) paths.push_back(fromQString(QDir::toNativeSeparators(file)));
  onPictureDropped(paths);
}

void MainWindow::onOpenFolderClicked() {
  if (closeRequested_) return;
  const QString folder = chooseFolder_(this, lastFolder_);
  if (folder.isEmpty() || closeRequested_) return;  // cancelled: nothing to list
  listPictureFolder(folder);
}

void MainWindow::listFolders(const QStringList& folders, const QString& startFolder) {
  for (const QString& folder : folders) {
    if (closeRequested_) return;
    listPictureFolder(QDir::cleanPath(QDir(startFolder).absoluteFilePath(folder)));
  }
}

void MainWindow::listPictureFolder(const QString& folder) {
  lastFolder_ = folder;
  saveSettings();
  dropPlan();
  const Text chosen = fromQString(QDir::toNativeSeparators(folder));
  const ListingSink sink{[this](const Text& path) {
                           pictureList_->insertPath(0, path);
                           // A single folder with very many pictures is listed without a break of
                           // its own.
                           handleEventsNowAndThen();
                         },
                         [this] { handleEventsNowAndThen(); },
                         [this](const Text& shown) {
                           // A name the list could not hold exactly is said in the log rather than
                           // left out.
                           logView_->appendLine(toQString(shown + captions::logNotListedPrefix() +
                                                          captions::reasonNameNotText()),
                                                LogLineKind::failed);
                         }};
  ++listingDepth_;
  sinceEventsHandled_.start();
  const FolderProblem problem = workflows_->onOpenFolderChosen(
      chosen, defaults::pictureSuffix(suffixCombo_->currentIndex()), sink);
  --listingDepth_;
  if (problem != FolderProblem::none)
    logView_->appendLine(toQString(folderProblemText(problem, chosen)), LogLineKind::failed);
  // A close during the listing waited for it to return.
  if (listingDepth_ == 0 && closeRequested_) closeWhenIdle();
}

void MainWindow::handleEventsNowAndThen() {
  if (closeRequested_ && !isVisible()) return;
  if (sinceEventsHandled_.isValid() && sinceEventsHandled_.elapsed() < kEventIntervalMs) return;
  QCoreApplication::processEvents();
  sinceEventsHandled_.restart();
}

void MainWindow::onClearListClicked() {
  if (runUnderWay_ || listingDepth_ > 0) return;
  pictureList_->clear();
  previewPicture_->setPicture(Bytes());
  dropPlan();
}

bool MainWindow::readyToRun() {
  if (closeRequested_ || runUnderWay_ || listingDepth_ > 0) return false;
  if (engine() == CardEngine::cloud &&
      (apiKeyEdit_->text().isEmpty() || secretKeyEdit_->text().isEmpty())) {
    showMessage_(this, toQString(captions::needKeysForCloud()));
    return false;
  }
  return true;
}

void MainWindow::onStartClicked() {
  if (readyToRun()) startRun(RunMode::changeFiles);
}

void MainWindow::onPreviewClicked() {
  if (readyToRun()) startRun(RunMode::dryRun);
}

void MainWindow::startRun(RunMode mode) {
  if (rememberedKeys_ != nullptr) rememberedKeys_->storeIfRemembered();
  saveSettings();
  runUnderWay_ = true;
  runMode_ = mode;
  finishPosted_ = false;
  lastProgress_ = {};
  RunOptions options = runOptions();
  std::vector<Text> rows = pictureList_->paths();
  planTable_->parentWidget()->show();
  reporting_ = {fromQString(QDir::toNativeSeparators(lastFolder_)), mode, {}};
  reported_.reset();
  if (mode == RunMode::dryRun) {
    dropPlan();
    previewing_ = std::make_shared<RunPlan>();
    previewing_->rows = rows;
    previewing_->options = options;
    previewing_->options.mode = RunMode::changeFiles;
  } else if (!plan_) {
    runPlan_->clear();
  }
  logRunStart(options);
  runProgress_->setRange(0, 0);  // busy until the first person is done
  runProgress_->setFormat(toQString(captions::progressPreparing()));
  showRunButtons();
  if (mode == RunMode::dryRun) {
    runSummary_ =
        workflows_->onPreviewClicked(std::move(rows), std::move(options), previewing_->readings);
  } else if (plan_) {
    // The preview's rows and options: any change since would have dropped the plan. The run
    // takes the plan as it is now; a name typed while it runs is not half seen.
    auto plan = std::make_shared<const RunPlan>(*plan_);
    runSummary_ = workflows_->onStartClicked(plan->rows, plan->options, plan);
  } else {
    runSummary_ = workflows_->onStartClicked(std::move(rows), std::move(options));
  }
  runWatch_->start();
}

void MainWindow::logRunStart(const RunOptions& options) {
  const CardEngineEntry& entry = cardEngineEntry(options.engine);
  const QString engine = toQString(entry.caption());
  const QString line =
      entry.site == EngineSite::service
          ? toQString(captions::logRunLimit()).arg(engine).arg(options.requestsPerSecond)
          : engine;
  logView_->appendLine(toQString(captions::logRunEngine()).arg(line), LogLineKind::note);
}

void MainWindow::watchRun() {
  showQueuedDrops();
  if (!runUnderWay_) {
    if (queuedDrops_ == 0) runWatch_->stop();
    return;
  }
  if (finishPosted_) return;
  // The end is posted behind the reports the work made before it ended, so it comes after them.
  if (undoUnderWay_) {
    if (undoSummary_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    finishPosted_ = true;
    const UndoSummary summary = undoSummary_.get().value_or(UndoSummary{});  // none: dropped
    QMetaObject::invokeMethod(
        this, [this, summary] { finishUndo(summary); }, Qt::QueuedConnection);
    return;
  }
  if (runSummary_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  finishPosted_ = true;
  const std::optional<BatchSummary> summary = runSummary_.get();  // none: dropped before it began
  QMetaObject::invokeMethod(
      this, [this, summary] { finishRun(summary); }, Qt::QueuedConnection);
}

void MainWindow::finishRun(const std::optional<BatchSummary>& summary) {
  effects_->flushLog();
  runUnderWay_ = false;
  RunTally tally;
  if (summary) {
    tally.persons = summary->succeeded + summary->failed;  // the persons handled
    tally.renamed = summary->succeeded;
    tally.failed = summary->failed;
    tally.stopped = summary->stopped;
    tally.notAttempted = summary->notAttempted;
  } else {
    tally.stopped = true;
    tally.notAttempted = std::max(0, lastProgress_.total);
  }
  tally.dryRun = runMode_ == RunMode::dryRun;
  // A run stopped before it began reported no one: there is no roster of it.
  if (summary) reported_ = std::move(reporting_);
  reporting_ = {};
  // The run's own answer: beside the program, or the data folder when the program cannot write.
  tally.copyFolder =
      QDir::toNativeSeparators(toQString(summary ? summary->copyFolder : runOptions().copyFolder));
  logView_->appendSummary(tally);
  runProgress_->setRange(0, std::max(1, lastProgress_.total));
  runProgress_->setValue(lastProgress_.done);
  runProgress_->setFormat(
      tally.stopped
          ? toQString(captions::progressStopped()).arg(lastProgress_.done).arg(lastProgress_.total)
          : toQString(captions::progressDone()).arg(lastProgress_.done).arg(lastProgress_.total));
  if (runMode_ == RunMode::dryRun) {
    // Only a whole preview is a plan; one the user stopped, or made stale meanwhile, is not.
    if (previewing_ && !tally.stopped) plan_ = previewing_;
    previewing_.reset();
  } else {
    // Applied: the files are as the run left them, and the next run reads them afresh.
    plan_.reset();
    if (summary && !summary->journal.empty()) undoneSinceRun_ = false;
  }
  showUndoableRun();
  showRunButtons();
}

void MainWindow::onUndoClicked() {
  if (closeRequested_ || runUnderWay_ || !undoable_ || undoneSinceRun_) return;
  runUnderWay_ = true;
  undoUnderWay_ = true;
  finishPosted_ = false;
  showRunButtons();
  undoSummary_ = workflows_->onUndoLastRunClicked(undoable_->journal, dataFolder_);
  runWatch_->start();
}

// The journal names files by their real paths, the list as they were listed: a row is matched
// by the real path of its folder.
void MainWindow::showNamesGivenBack(const std::vector<RenamedBack>& renamed) {
  if (renamed.empty()) return;
  std::map<Text, Text> givenBack;
  for (const RenamedBack& back : renamed) givenBack[back.from] = nameOf(back.to);
  for (const Text& row : pictureList_->paths()) {
    const Text name = nameOf(row);
    const Text folder = row.left(row.length() - name.length());
    const std::optional<Text> real = canonicalFolder(folder.empty() ? Text(".") : folder);
    if (!real) continue;
    const auto found = givenBack.find(*real + pathSeparatorText() + name);
    if (found != givenBack.end()) pictureList_->renamePath(row, folder + found->second);
  }
}

void MainWindow::finishUndo(const UndoSummary& summary) {
  effects_->flushLog();
  runUnderWay_ = false;
  undoUnderWay_ = false;
  undoneSinceRun_ = true;
  const bool complete = summary.journalRead && summary.left == 0;
  logView_->appendLine(toQString(captions::undoFinished()).arg(summary.undone).arg(summary.left),
                       complete ? LogLineKind::note : LogLineKind::failed);
  // The names the undo gave back are the list's again.
  showNamesGivenBack(summary.renamedBack);
  plan_.reset();
  runPlan_->clear();
  reported_.reset();  // the roster would name files that have their old names again
  showUndoableRun();
  showRunButtons();
}

void MainWindow::showUndoableRun() {
  undoable_ = undoneSinceRun_ ? std::nullopt : newestUndoableRun(dataFolder_);
  const QString tip = undoable_ ? toQString(captions::undoTip())
                                      .arg(shownTime(undoable_->time),
                                           QDir::toNativeSeparators(toQString(undoable_->folder)))
                                      .arg(undoable_->changes)
                                : toQString(captions::undoNothingTip());
  undoButton_->setToolTip(tip);
  undoButton_->setAccessibleDescription(tip);
}

void MainWindow::showRunButtons() {
  startButton_->setEnabled(!runUnderWay_);
  previewButton_->setEnabled(!runUnderWay_);
  clearListButton_->setEnabled(!runUnderWay_);
  rosterButton_->setEnabled(!runUnderWay_ && reported_.has_value());
  stopButton_->setEnabled(runUnderWay_ && !undoUnderWay_);
  undoButton_->setEnabled(!runUnderWay_ && undoable_.has_value());
}

void MainWindow::showProgress(const BatchProgress& progress) {
  lastProgress_ = progress;
  runProgress_->setRange(0, std::max(1, progress.total));
  runProgress_->setValue(progress.done);
  runProgress_->setFormat(
      toQString(captions::progressCount()).arg(progress.done).arg(progress.total));
}

void MainWindow::showPersonReport(const PersonReport& report) {
  reporting_.persons.push_back(report);
  PlannedRename row;
  row.card = QDir::toNativeSeparators(toQString(report.card));
  row.portrait = QDir::toNativeSeparators(toQString(report.portrait));
  row.newName = QFileInfo(toQString(report.newPath)).fileName();
  row.name = toQString(report.name);
  switch (report.outcome) {
    case PersonOutcome::planned:
      row.status = toQString(captions::planWillRename());
      break;
    case PersonOutcome::renamed:
      row.status = toQString(captions::planRenamed());
      break;
    case PersonOutcome::failed:
      row.status = toQString(captions::planCannotRename()) + toQString(report.reason);
      row.failed = true;
      break;
  }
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
    runPlan_->append(row);
    return;
  }
  runPlan_->setOutcome(row);
  // The list shows the files as they are now.
  if (report.outcome == PersonOutcome::renamed && !report.portrait.empty() &&
      report.portrait != report.newPath)
    pictureList_->renamePath(report.portrait, report.newPath);
}

QString MainWindow::newNameFor(int planRow, const QString& typed) const {
  if (!plan_ || planRow < 0 || planRow >= static_cast<int>(plan_->persons.size())) return {};
  const PlannedPerson& person = plan_->persons[static_cast<std::size_t>(planRow)];
  const Text name = fromQString(typed);
  if (checkPersonName(name) != NameCheck::ok) return {};
  const RunOptions& options = plan_->options;
  const Text result = options.order == NameOrder::nameFirst
                          ? name + options.separator + person.number
                          : person.number + options.separator + name;
  return toQString(result + options.suffix);
}

void MainWindow::dropPlan() {
  if (!plan_ && !previewing_) return;
  plan_.reset();
  previewing_.reset();
  if (runUnderWay_) return;
  // The roster is of the persons the table shows.
  runPlan_->clear();
  reported_.reset();
  showRunButtons();
}

void MainWindow::onStopClicked() {
  if (!runUnderWay_ || undoUnderWay_) return;
  workflows_->requestStop();
  stopButton_->setEnabled(false);
  runProgress_->setFormat(toQString(captions::progressStopping()));
}

void MainWindow::onPictureDropped(const std::vector<Text>& paths) {
  if (closeRequested_) return;
  if (!workflows_->onPictureDropped(paths, runOptions())) {
    showMessage_(this, toQString(captions::halfKeyPair()));
    return;
  }
  // Drops wait for the run in hand; say so at once rather than seem to ignore them.
  if (runUnderWay_) {
    queuedDrops_ += static_cast<int>(paths.size());
    showQueuedDrops();
    runWatch_->start();
  }
}

void MainWindow::showQueuedDrops() {
  if (queuedDrops_ > 0 && !runUnderWay_) queuedDrops_ = 0;  // the run ended: their turn came
  queueLabel_->setVisible(queuedDrops_ > 0);
  queueLabel_->setText(toQString(captions::queuedDrops()).arg(queuedDrops_));
}

void MainWindow::onPictureRowChosen(int row) {
  const QString path = toQString(pictureList_->pathAt(row));
  QFile file(path);
  if (file.size() > kLargestPreviewFile || !file.open(QIODevice::ReadOnly)) {
    previewPicture_->setPicture(Bytes());
    return;
  }
  const QByteArray data = file.read(kLargestPreviewFile);
  previewPicture_->setPicture(Bytes(data.constData(), static_cast<std::size_t>(data.size())));
}

void MainWindow::chooseCopyFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, toQString(captions::copyFolderDialogTitle()), copyFolderEdit_->text());
  if (!chosen.isEmpty()) copyFolderEdit_->setText(QDir::toNativeSeparators(chosen));
}

void MainWindow::openCopyFolder() {
  const QString folder = toQString(runOptions().copyFolder);
  // Made here as a run would make it, so there is something to open before the first run.
  QDir().mkpath(folder);
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void MainWindow::saveLog() {
  const QString start =
      QDir(lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_)
          .filePath(
              toQString(captions::saveLogName())
                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
  const QString path = QFileDialog::getSaveFileName(this, toQString(captions::saveLogTitle()),
                                                    start, toQString(captions::saveLogFilter()));
  if (path.isEmpty()) return;
  if (!logView_->saveTo(path)) showMessage_(this, toQString(captions::logNotSaved()).arg(path));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!workUnderWay()) {
    saveSettings();
    event->accept();
    return;
  }
  // Work is under way: stop a listing at its next folder and a run at once (a transfer in
  // flight is cancelled; the person in hand is finished or put back), and close once the work
  // has ended. Should the work take longer, the window goes out of sight and the program ends
  // with the work.
  event->ignore();
  if (closeRequested_) return;
  closeRequested_ = true;
  openFolderButton_->setEnabled(false);
  startButton_->setEnabled(false);
  previewButton_->setEnabled(false);
  stopButton_->setEnabled(false);
  rosterButton_->setEnabled(false);
  runProgress_->setFormat(toQString(captions::progressClosing()));
  workflows_->requestStop();
  workflows_->requestStopListing();
  QTimer::singleShot(kCloseGraceMs, this, [this] { hide(); });
  closeWhenIdle();
}

bool MainWindow::workUnderWay() {
  // A run has ended for the window only when its end, posted behind its last reports, has been
  // shown: the worker may be idle while its last person's line still waits in the queue.
  return listingDepth_ > 0 || runUnderWay_ || workflows_->busy();
}

void MainWindow::closeWhenIdle() {
  if (listingDepth_ > 0) return;  // listPictureFolder comes back here when the walk is done
  if (workUnderWay()) {
    QTimer::singleShot(20, this, &MainWindow::closeWhenIdle);
    return;
  }
  saveSettings();
  closeRequested_ = false;
  close();
}

}  // namespace idr
