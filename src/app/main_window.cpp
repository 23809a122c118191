#include "app/main_window.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "app/log_view.h"
#include "app/picture_list_model.h"
#include "app/picture_preview.h"
#include "app/remembered_keys.h"
#include "app/run_plan_model.h"
#include "app/text_conversion.h"
#include "app/window_placement.h"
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

bool askWithMessageBox(QWidget* owner, const QString& question) {
  return QMessageBox::question(owner, toQString(captions::windowTitle()), question,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// Pictures larger than this are not read for a preview: a click must not stall the window.
constexpr qint64 kLargestPreviewFile = qint64{64} * 1024 * 1024;

// Fitting the plan's columns measures every row: done for each of the first rows only.
constexpr int kRowsFittedAsTheyCome = 40;

// How long a close may wait for the work to stop before the window goes out of sight.
constexpr int kCloseGraceMs = 1500;

// The local files of a drag, in the order the source lists them; text and web links give none.
QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

LogLineKind lineKindOf(LogKind kind) {
  switch (kind) {
    case LogKind::succeeded:
      return LogLineKind::succeeded;
    case LogKind::failed:
      return LogLineKind::failed;
    case LogKind::note:
      return LogLineKind::note;
  }
  return LogLineKind::note;
}

// Paths in the separators of the system the user knows.
QString shownPath(const Text& path) {
  return QDir::toNativeSeparators(toQString(path));
}

PlannedRename shownRow(const PlanRow& row) {
  PlannedRename shown;
  shown.folder = shownPath(row.folder);
  shown.card = shownPath(row.card);
  shown.portrait = shownPath(row.portrait);
  shown.newName = toQString(row.newName);
  shown.status = toQString(row.status);
  shown.failed = row.failed;
  shown.name = toQString(row.name);
  shown.nameEditable = row.nameEditable;
  shown.nameConfirmed = row.nameConfirmed;
  return shown;
}

// Appending to the text as it is (not as a new paragraph) keeps a partial line partial.
void appendToBox(QPlainTextEdit& box, const Text& text) {
  QTextCursor cursor = box.textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(toEditorText(text));
  box.setTextCursor(cursor);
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
      askQuestion_(askWithMessageBox),
      chooseRosterFile_(chooseRosterFileWithDialog) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(toQString(captions::windowTitle()));
  // Opens at its opening size where the screen has room (fitOntoScreen); on a smaller screen
  // the controls keep their sizes and the window scrolls.
  resize(kOpeningOuterSize);
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(12);
  setFont(font);

  createControls();
  nameControls();

  if (services_.settings != nullptr) {
    WindowSettings defaults = currentSettings();
    defaults.engine.reset();
    applySettings(loadWindowSettings(*services_.settings, defaults));
  }
  // The session's reports come from its workers: each is carried over to the window's thread.
  SessionServices sessionServices;
  sessionServices.post = [this](std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
  };
  sessionServices.engines = services_.engines;
  session_ = std::make_unique<Session>(static_cast<SessionObserver&>(*this),
                                       std::move(sessionServices), optionsOfControls());
  session_->setSavedEngine(savedEngine_);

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
  controlsReady_ = true;
  if (rememberedKeys_ != nullptr) rememberedKeys_->restore();
  sendOptions();
}

MainWindow::~MainWindow() {
  // Normally the close has already waited for the work; otherwise it is stopped and waited for
  // here, while the controls it reports to are still there.
  session_.reset();
}

bool MainWindow::runUnderWay() const {
  const SessionState state = shown().state;
  return state == SessionState::previewing || state == SessionState::applying ||
         state == SessionState::undoing;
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
  connect(redoButton_, &QPushButton::clicked, this, &MainWindow::onRedoClicked);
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
  // A person of the plan shows their card: the clerk reads the name off it.
  const auto planRowOf = [this](const QModelIndex& index) {
    return planFilter_->mapToSource(index).row();
  };
  connect(planTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, planRowOf](const QModelIndex& current) {
            if (current.isValid()) onPlanRowChosen(planRowOf(current));
          });
  connect(planTable_, &QTableView::clicked, this,
          [this, planRowOf](const QModelIndex& index) { onPlanRowChosen(planRowOf(index)); });
  connect(failuresOnlyBox_, &QCheckBox::toggled, this, [this](bool only) {
    planFilter_->setFilterFixedString(only ? QStringLiteral("1") : QString());
  });
  connect(engineCombo_, &QComboBox::activated, this, [this](int index) {
    const auto engines = cardEngines();
    if (index >= 0 && index < static_cast<int>(engines.size()))
      session_->chooseEngine(engines[static_cast<std::size_t>(index)].engine);
  });
  // Every value a run takes goes to the session as it changes.
  for (QLineEdit* edit : {apiKeyEdit_, secretKeyEdit_, idKeywordEdit_, portraitKeywordEdit_,
                          separatorEdit_, copyFolderEdit_})
    connect(edit, &QLineEdit::textChanged, this, &MainWindow::sendOptions);
  connect(suffixCombo_, &QComboBox::currentIndexChanged, this, &MainWindow::sendOptions);
  connect(idFirstRadio_, &QRadioButton::toggled, this, &MainWindow::sendOptions);
  connect(nameFirstRadio_, &QRadioButton::toggled, this, &MainWindow::sendOptions);
  connect(qpsSpin_, &QSpinBox::valueChanged, this, &MainWindow::sendOptions);
  if (rememberedKeys_ != nullptr) {
    connect(rememberedKeys_, &RememberedKeys::restored, this, &MainWindow::sendOptions);
    connect(rememberedKeys_, &RememberedKeys::storeUnavailable, this, [this] {
      logView_->appendLine(toQString(captions::keyringUnavailable()), LogLineKind::failed);
    });
  }
  secretKeyLabel_->installEventFilter(this);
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
  // Only a choice the user made is kept; an engine that followed the keys is not.
  settings.engine = session_ && session_->engineChosenByHand() ? std::optional<CardEngine>(engine())
                                                               : savedEngine_;
  settings.queriesPerSecond = qpsSpin_->value();
  return settings;
}

void MainWindow::saveSettings() {
  if (services_.settings != nullptr) saveWindowSettings(*services_.settings, currentSettings());
}

RunOptions MainWindow::optionsOfControls() const {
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
  const QString copies = copyFolderEdit_->text().trimmed();
  if (!copies.isEmpty()) options.copyFolder = fromQString(QDir::toNativeSeparators(copies));
  options.dataFolder = dataFolder_;
  return options;
}

void MainWindow::sendOptions() {
  if (controlsReady_ && session_) session_->setOptions(optionsOfControls());
}

// ---- What the session says -----------------------------------------------------------------

void MainWindow::snapshotChanged(const SessionSnapshot& snapshot) {
  const EnabledActions& enabled = snapshot.enabled;
  openFolderButton_->setEnabled(enabled.list);
  clearListButton_->setEnabled(enabled.clear);
  previewButton_->setEnabled(enabled.preview);
  startButton_->setEnabled(enabled.apply);
  stopButton_->setEnabled(enabled.stop);
  undoButton_->setEnabled(enabled.undo);
  redoButton_->setEnabled(enabled.redo);
  rosterButton_->setEnabled(enabled.exportRoster);
  for (const auto& [button, offer, nothing] :
       {std::tuple{undoButton_, &snapshot.undo, &snapshot.undoNothingTip},
        std::tuple{redoButton_, &snapshot.redo, &snapshot.redoNothingTip}}) {
    const QString tip = toQString(*offer ? (*offer)->tip : *nothing);
    button->setToolTip(tip);
    button->setAccessibleDescription(tip);
  }

  const SessionProgress& progress = snapshot.progress;
  if (progress.busy) {
    runProgress_->setRange(0, 0);
  } else {
    runProgress_->setRange(0, std::max(1, progress.total));
    runProgress_->setValue(progress.done);
  }
  runProgress_->setFormat(toQString(progress.words));

  statusLabel_->setText(toQString(snapshot.status.words));
  statusLabel_->setVisible(snapshot.status.shown);
  queueLabel_->setVisible(snapshot.queuedDrops > 0);
  queueLabel_->setText(toQString(captions::queuedDrops()).arg(snapshot.queuedDrops));

  // The box lists the engines in the registry's order.
  const auto engines = cardEngines();
  const auto engine = std::ranges::find(engines, snapshot.engine, &CardEngineEntry::engine);
  engineCombo_->setCurrentIndex(static_cast<int>(engine - engines.begin()));
  // The request limit is the service's.
  qpsSpin_->setEnabled(cardEngineEntry(snapshot.engine).site == EngineSite::service);
  const bool running =
      snapshot.state == SessionState::previewing || snapshot.state == SessionState::applying;
  if (running) planPane_->show();
  // A run's rows are all there: the folders and new names are read whole.
  if (planRunShown_ && !running) planTable_->resizeColumnsToContents();
  planRunShown_ = running;
}

void MainWindow::picturesListed(int count) {
  const auto& pictures = shown().pictures;
  pictureList_->insertTop(std::vector<Text>(pictures.begin(), pictures.begin() + count));
}

void MainWindow::pictureRenamed(int row) {
  pictureList_->setPathAt(row, shown().pictures[static_cast<std::size_t>(row)]);
}

void MainWindow::picturesChanged() {
  pictureList_->clear();
  const auto& pictures = shown().pictures;
  pictureList_->insertTop(std::vector<Text>(pictures.begin(), pictures.end()));
}

void MainWindow::planCleared() {
  runPlan_->clear();
}

void MainWindow::planRowAdded(int row) {
  runPlan_->append(shownRow(shown().rows[static_cast<std::size_t>(row)]));
  planPane_->show();
  // The first screen of rows is fitted as it comes; the rest when the run has ended.
  if (row < kRowsFittedAsTheyCome) planTable_->resizeColumnsToContents();
}

void MainWindow::planRowChanged(int row) {
  runPlan_->setRow(row, shownRow(shown().rows[static_cast<std::size_t>(row)]));
  for (const int column : {RunPlanModel::name, RunPlanModel::newName})
    planTable_->resizeColumnToContents(column);
}

void MainWindow::logLine(const Text& line, LogKind kind, LogRecord record) {
  if (record == LogRecord::summary) {
    logView_->appendSummary(toQString(line), lineKindOf(kind));
  } else {
    logView_->appendLine(toQString(line), lineKindOf(kind));
  }
}

void MainWindow::pictureShown(const Bytes& picture) {
  previewPicture_->setPicture(picture);
}

void MainWindow::resultShown(const ResultPieces& pieces) {
  QPlainTextEdit& box = *resultEdit_;
  // With no order selected the old result stays and the field lines follow it.
  if (pieces.numberAndName) {
    box.clear();
    appendToBox(box, (*pieces.numberAndName)[0]);
    appendToBox(box, (*pieces.numberAndName)[1]);
  }
  for (const Text& line : pieces.lines) appendToBox(box, line);
  // The result's first line holds number and name; the field lines after it are mostly empty.
  QTextCursor cursor = box.textCursor();
  cursor.movePosition(QTextCursor::Start);
  box.setTextCursor(cursor);
  box.verticalScrollBar()->setValue(0);
}

void MainWindow::clipboardSet(const Text& text) {
  if (text.empty()) {
    QGuiApplication::clipboard()->clear();
  } else {
    QGuiApplication::clipboard()->setText(toQString(text));
  }
}

void MainWindow::closed() {
  mayClose_ = true;
  close();
}

// ---- Commands ------------------------------------------------------------------------------

void MainWindow::tell(const CommandAnswer& answer) {
  if (!answer.accepted && !answer.message.empty()) showMessage_(this, toQString(answer.message));
}

void MainWindow::onOpenFolderClicked() {
  if (!shown().enabled.list) return;
  const QString folder = chooseFolder_(this, lastFolder_);
  if (folder.isEmpty() || !shown().enabled.list) return;  // cancelled: nothing to list
  lastFolder_ = folder;
  saveSettings();
  session_->listFolders({fromQString(QDir::toNativeSeparators(folder))});
}

void MainWindow::listFolders(const QStringList& folders, const QString& startFolder) {
  std::vector<Text> absolute;
  for (const QString& folder : folders) {
    const QString path = QDir::cleanPath(QDir(startFolder).absoluteFilePath(folder));
    absolute.push_back(fromQString(QDir::toNativeSeparators(path)));
    lastFolder_ = path;
  }
  saveSettings();
  session_->listFolders(absolute);
}

void MainWindow::onClearListClicked() {
  session_->clear();
}

void MainWindow::onStartClicked() {
  if (!shown().enabled.apply) return;
  if (rememberedKeys_ != nullptr) rememberedKeys_->storeIfRemembered();
  saveSettings();
  tell(session_->apply());
}

void MainWindow::onPreviewClicked() {
  if (!shown().enabled.preview) return;
  if (rememberedKeys_ != nullptr) rememberedKeys_->storeIfRemembered();
  saveSettings();
  tell(session_->preview());
}

void MainWindow::onStopClicked() {
  session_->stop();
}

bool MainWindow::focusInTextBox() const {
  QWidget* focus = QApplication::focusWidget();
  return qobject_cast<QLineEdit*>(focus) != nullptr ||
         qobject_cast<QPlainTextEdit*>(focus) != nullptr ||
         qobject_cast<QTextEdit*>(focus) != nullptr ||
         qobject_cast<QAbstractSpinBox*>(focus) != nullptr;
}

void MainWindow::onUndoClicked() {
  const SessionSnapshot& snapshot = shown();
  if (!snapshot.enabled.undo || !snapshot.undo) return;
  // A whole run is put back: the user says which one first.
  if (!askQuestion_(this, toQString(snapshot.undo->question))) return;
  session_->undo();
}

void MainWindow::onRedoClicked() {
  const SessionSnapshot& snapshot = shown();
  if (!snapshot.enabled.redo || !snapshot.redo) return;
  if (!askQuestion_(this, toQString(snapshot.redo->question))) return;
  session_->redo();
}

void MainWindow::onPictureDropped(const std::vector<Text>& paths) {
  tell(session_->dropPictures(paths));
}

void MainWindow::showFile(const Text& path) {
  QFile file(toQString(path));
  if (file.size() > kLargestPreviewFile || !file.open(QIODevice::ReadOnly)) {
    previewPicture_->setPicture(Bytes());
    return;
  }
  const QByteArray data = file.read(kLargestPreviewFile);
  previewPicture_->setPicture(Bytes(data.constData(), static_cast<std::size_t>(data.size())));
}

void MainWindow::onPictureRowChosen(int row) {
  showFile(pictureList_->pathAt(row));
}

void MainWindow::onPlanRowChosen(int row) {
  const auto& rows = shown().rows;
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  showFile(rows[static_cast<std::size_t>(row)].card);
}

// ---- The window itself ---------------------------------------------------------------------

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

void MainWindow::chooseCopyFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, toQString(captions::copyFolderDialogTitle()), copyFolderEdit_->text());
  if (!chosen.isEmpty()) copyFolderEdit_->setText(QDir::toNativeSeparators(chosen));
}

void MainWindow::openCopyFolder() {
  const QString folder = toQString(copyFolderFor(optionsOfControls().copyFolder, dataFolder_));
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
  if (mayClose_ || session_->close()) {
    saveSettings();
    event->accept();
    return;
  }
  // Work is under way: the session stops it, and says when it has ended (closed()). Should the
  // work take longer, the window goes out of sight and the program ends with the work.
  event->ignore();
  QTimer::singleShot(kCloseGraceMs, this, [this] { hide(); });
}

}  // namespace idr
