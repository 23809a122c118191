#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <limits>

#include "app/log_view.h"
#include "app/picture_list_model.h"
#include "app/picture_preview.h"
#include "app/qt_controls.h"
#include "app/remembered_keys.h"
#include "app/run_plan_model.h"
#include "app/text_conversion.h"
#include "app/window_placement.h"
#include "workflow/captions.h"
#include "workflow/chosen_folder.h"
#include "workflow/run_defaults.h"

namespace idr {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(parent);
  // Captions are shown as the characters they are: a failure reason from the service may hold
  // "<" and "&", which would otherwise be taken for markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(caption);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Single-line box: scrolls sideways with the caret, no length limit.
QLineEdit* makeLineEdit(QWidget* parent, const char* name, const QString& text) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(std::numeric_limits<int>::max());
  return edit;
}

// Multi-line box: wraps at its width, Enter starts a line, scrolls when the text is longer.
QPlainTextEdit* makeTextEdit(QWidget* parent, const char* name) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return edit;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& caption) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(QString::fromLatin1(name));
  return group;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QString chooseFolderWithDialog(QWidget* owner, const QString& start) {
  return QFileDialog::getExistingDirectory(owner, toQString(captions::folderDialogTitle()), start);
}

void showMessageBox(QWidget* owner, const QString& message) {
  QMessageBox::warning(owner, toQString(captions::windowTitle()), message);
}

// Pictures larger than this are not read for a preview: a click must not stall the window.
constexpr qint64 kLargestPreviewFile = 64 * 1024 * 1024;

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

}  // namespace

const QUrl& MainWindow::keyManagementPage() {
  static const QUrl page(QStringLiteral("https://console.bce.baidu.com/ai/#/ai/ocr/app/list"));
  return page;
}

MainWindow::MainWindow(RunOptions options, WindowServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      baseOptions_(options),
      chooseFolder_(chooseFolderWithDialog),
      showMessage_(showMessageBox) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(toQString(captions::windowTitle()));
  // Opens at 1640 x 554 where the screen has room (fitOntoScreen), and can be resized down to
  // what its controls need, which fits a 1280 x 720 screen.
  resize(kOpeningOuterSize);
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(12);
  setFont(font);

  createControls();

  ControlWidgets widgets;
  widgets.resultEdit = resultEdit_;
  widgets.log = logView_;
  widgets.apiKeyEdit = apiKeyEdit_;
  widgets.secretKeyEdit = secretKeyEdit_;
  widgets.separatorEdit = separatorEdit_;
  widgets.idKeywordEdit = idKeywordEdit_;
  widgets.portraitKeywordEdit = portraitKeywordEdit_;
  widgets.statusLabel = statusLabel_;
  widgets.suffixCombo = suffixCombo_;
  widgets.idFirstRadio = idFirstRadio_;
  widgets.nameFirstRadio = nameFirstRadio_;
  widgets.pictureList = pictureList_;
  widgets.previewPicture = previewPicture_;
  widgets.showProgress = [this](const BatchProgress& progress) { showProgress(progress); };
  widgets.showPersonReport = [this](const PersonReport& report) { showPersonReport(report); };
  controls_ = std::make_unique<QtControls>(widgets, this);
  // Each run and each drop reads cards with the engine chosen when it starts.
  CardReaderFactory makeReader = [this](const RunOptions& options,
                                        const std::shared_ptr<TokenCache>& tokens) {
    if (engine_.load() == EngineChoice::offline && services_.offlineReader)
      return services_.offlineReader(options, tokens);
    return services_.cloudReader(options, tokens);
  };
  workflows_ = std::make_unique<Workflows>(*controls_, std::move(options), std::move(makeReader));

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
  onCreated();
  if (rememberedKeys_ != nullptr)
    rememberedKeys_->restore();
  else
    onKeysRestored(false);
}

MainWindow::~MainWindow() {
  // Normally the close has already waited for the work. Otherwise a worker blocked on a control
  // call is let go first (it gets empty values and stops at its next step), then waited for.
  controls_->shutDown();
  workflows_.reset();
}

Controls& MainWindow::controls() {
  return *controls_;
}

EngineChoice MainWindow::engine() const {
  return engine_.load();
}

void MainWindow::createControls() {
  // Left: what is being recognised, and the keys.
  previewGroup_ = makeGroup(this, "previewGroup", toQString(captions::previewGroupTitle()));
  previewPicture_ = new PicturePreview(previewGroup_);
  previewPicture_->setObjectName(QStringLiteral("previewPicture"));
  previewPicture_->setMinimumSize(200, 110);
  // The status has a place of its own under the picture, so it never hides the picture and is
  // never cut off; it keeps that place while hidden, so nothing jumps.
  statusLabel_ = makeLabel(previewGroup_, "statusLabel", toQString(captions::statusWaiting()));
  statusLabel_->setAlignment(Qt::AlignCenter);
  statusLabel_->setWordWrap(true);
  QSizePolicy statusPolicy = statusLabel_->sizePolicy();
  statusPolicy.setRetainSizeWhenHidden(true);
  statusLabel_->setSizePolicy(statusPolicy);
  auto* previewLayout = new QVBoxLayout(previewGroup_);
  previewLayout->addWidget(previewPicture_, 1);
  previewLayout->addWidget(statusLabel_);

  resultGroup_ = makeGroup(this, "resultGroup", toQString(captions::resultGroupTitle()));
  resultEdit_ = makeTextEdit(resultGroup_, "resultEdit");
  resultEdit_->setFixedHeight(resultEdit_->fontMetrics().lineSpacing() * 2 + 12);
  auto* resultLayout = new QVBoxLayout(resultGroup_);
  resultLayout->addWidget(resultEdit_);

  apiKeyLabel_ = makeLabel(this, "apiKeyLabel", toQString(captions::apiKeyLabel()));
  apiKeyEdit_ = makeLineEdit(this, "apiKeyEdit", QString());
  secretKeyLabel_ = makeLabel(this, "secretKeyLabel", toQString(captions::secretKeyLabel()));
  secretKeyLabel_->setCursor(Qt::PointingHandCursor);
  secretKeyEdit_ = makeLineEdit(this, "secretKeyEdit", QString());
  secretKeyEdit_->setEchoMode(QLineEdit::Password);
  showSecretButton_ = new QToolButton(this);
  showSecretButton_->setObjectName(QStringLiteral("showSecretButton"));
  showSecretButton_->setText(toQString(captions::showSecretButton()));
  showSecretButton_->setCheckable(true);
  connect(showSecretButton_, &QToolButton::toggled, this, [this](bool shown) {
    secretKeyEdit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  rememberKeysBox_ = new QCheckBox(toQString(captions::rememberKeysBox()), this);
  rememberKeysBox_->setObjectName(QStringLiteral("rememberKeysBox"));
  rememberKeysBox_->setToolTip(toQString(captions::rememberKeysTip()));
  engineLabel_ = makeLabel(this, "engineLabel", toQString(captions::engineLabel()));
  engineCombo_ = new QComboBox(this);
  engineCombo_->setObjectName(QStringLiteral("engineCombo"));
  engineCombo_->addItem(toQString(captions::engineCloud()));
  engineCombo_->addItem(toQString(captions::engineOffline()));
  if (!services_.offlineReader) {
    // Shown, so the choice is known to exist, but not offered until the engine is installed.
    if (auto* items = qobject_cast<QStandardItemModel*>(engineCombo_->model())) {
      items->item(1)->setEnabled(false);
      items->item(1)->setToolTip(toQString(captions::engineOfflineMissing()));
    }
  }
  creditLabel_ = makeLabel(this, "creditLabel", toQString(captions::windowCredit()));

  auto* secretRow = new QHBoxLayout;
  secretRow->addWidget(secretKeyEdit_, 1);
  secretRow->addWidget(showSecretButton_);
  auto* engineRow = new QHBoxLayout;
  engineRow->addWidget(engineLabel_);
  engineRow->addWidget(engineCombo_, 1);
  auto* left = new QVBoxLayout;
  left->addWidget(previewGroup_, 1);
  left->addWidget(resultGroup_);
  left->addWidget(apiKeyLabel_);
  left->addWidget(apiKeyEdit_);
  left->addWidget(secretKeyLabel_);
  left->addLayout(secretRow);
  left->addWidget(rememberKeysBox_);
  left->addLayout(engineRow);
  left->addWidget(creditLabel_);

  // Middle: the pictures found, and the plan of a preview run.
  pictureList_ = new PictureListModel(this);
  pictureListView_ = new QTreeView(this);
  pictureListView_->setObjectName(QStringLiteral("pictureList"));
  pictureListView_->setRootIsDecorated(false);
  pictureListView_->setItemsExpandable(false);
  pictureListView_->setUniformRowHeights(true);
  pictureListView_->setAllColumnsShowFocus(true);
  pictureListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pictureListView_->setModel(pictureList_);
  pictureListView_->header()->setStretchLastSection(true);
  pictureListView_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  pictureListView_->setMinimumWidth(360);

  runPlan_ = new RunPlanModel(this);
  planTable_ = new QTableView(this);
  planTable_->setObjectName(QStringLiteral("planTable"));
  planTable_->setModel(runPlan_);
  planTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  planTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  planTable_->verticalHeader()->hide();
  planTable_->horizontalHeader()->setStretchLastSection(true);
  planTable_->hide();  // until a preview run fills it

  auto* middle = new QSplitter(Qt::Vertical, this);
  middle->setObjectName(QStringLiteral("listSplitter"));
  middle->setChildrenCollapsible(false);
  middle->addWidget(pictureListView_);
  middle->addWidget(planTable_);

  // Right: the settings of a run, its buttons, its progress and its log.
  suffixLabel_ = makeLabel(this, "suffixLabel", toQString(captions::suffixLabel()));
  suffixCombo_ = new QComboBox(this);
  suffixCombo_->setObjectName(QStringLiteral("suffixCombo"));
  suffixCombo_->setEditable(false);
  for (std::string_view suffix : defaults::kPictureSuffixes)
    suffixCombo_->addItem(
        QString::fromLatin1(suffix.data(), static_cast<qsizetype>(suffix.size())));
  suffixCombo_->setCurrentIndex(0);
  idKeywordLabel_ = makeLabel(this, "idKeywordLabel", toQString(captions::idKeywordLabel()));
  idKeywordEdit_ = makeLineEdit(this, "idKeywordEdit", QString::fromUtf8(defaults::kIdKeywordUtf8));
  portraitKeywordLabel_ =
      makeLabel(this, "portraitKeywordLabel", toQString(captions::portraitKeywordLabel()));
  portraitKeywordEdit_ =
      makeLineEdit(this, "portraitKeywordEdit", QString::fromUtf8(defaults::kPortraitKeywordUtf8));
  separatorLabel_ = makeLabel(this, "separatorLabel", toQString(captions::separatorLabel()));
  separatorEdit_ = makeLineEdit(this, "separatorEdit", QString::fromLatin1(defaults::kSeparator));
  qpsLabel_ = makeLabel(this, "qpsLabel", toQString(captions::qpsLabel()));
  qpsSpin_ = new QSpinBox(this);
  qpsSpin_->setObjectName(QStringLiteral("qpsSpin"));
  qpsSpin_->setRange(1, 100);
  qpsSpin_->setValue(kDefaultQueriesPerSecond);
  qpsSpin_->setToolTip(toQString(captions::qpsTip()));

  auto* form = new QGridLayout;
  form->addWidget(suffixLabel_, 0, 0);
  form->addWidget(suffixCombo_, 0, 1);
  form->addWidget(idKeywordLabel_, 1, 0);
  form->addWidget(idKeywordEdit_, 1, 1);
  form->addWidget(portraitKeywordLabel_, 2, 0);
  form->addWidget(portraitKeywordEdit_, 2, 1);
  form->addWidget(separatorLabel_, 3, 0);
  form->addWidget(separatorEdit_, 3, 1);
  form->addWidget(qpsLabel_, 4, 0);
  form->addWidget(qpsSpin_, 4, 1);
  form->setColumnStretch(1, 1);

  orderGroup_ = makeGroup(this, "orderGroup", QString());
  // Both radio buttons share the group box as parent, so selecting one clears the other.
  idFirstRadio_ = new QRadioButton(toQString(captions::idFirstRadio()), orderGroup_);
  idFirstRadio_->setObjectName(QStringLiteral("idFirstRadio"));
  idFirstRadio_->setChecked(true);
  nameFirstRadio_ = new QRadioButton(toQString(captions::nameFirstRadio()), orderGroup_);
  nameFirstRadio_->setObjectName(QStringLiteral("nameFirstRadio"));
  auto* orderLayout = new QHBoxLayout(orderGroup_);
  orderLayout->addWidget(idFirstRadio_);
  orderLayout->addWidget(nameFirstRadio_);

  openFolderButton_ = makeButton(this, "openFolderButton", toQString(captions::openFolderButton()));
  startButton_ = makeButton(this, "startButton", toQString(captions::startButton()));
  for (QPushButton* big : {openFolderButton_, startButton_}) big->setMinimumHeight(40);
  previewButton_ = makeButton(this, "previewButton", toQString(captions::previewButton()));
  previewButton_->setToolTip(toQString(captions::previewButtonTip()));
  stopButton_ = makeButton(this, "stopButton", toQString(captions::stopButton()));
  stopButton_->setEnabled(false);
  undoButton_ = makeButton(this, "undoButton", toQString(captions::undoButton()));
  undoButton_->setEnabled(false);
  runProgress_ = new QProgressBar(this);
  runProgress_->setObjectName(QStringLiteral("runProgress"));
  runProgress_->setRange(0, 1);
  runProgress_->setValue(0);
  runProgress_->setFormat(toQString(captions::progressIdle()));
  queueLabel_ = makeLabel(this, "queueLabel", QString());
  queueLabel_->hide();
  logView_ = new LogView(this);

  auto* mainButtons = new QHBoxLayout;
  mainButtons->addWidget(openFolderButton_);
  mainButtons->addWidget(startButton_);
  auto* runButtons = new QHBoxLayout;
  runButtons->addWidget(previewButton_);
  runButtons->addWidget(stopButton_);
  runButtons->addWidget(undoButton_);
  auto* right = new QVBoxLayout;
  right->addLayout(form);
  right->addWidget(orderGroup_);
  right->addLayout(mainButtons);
  right->addLayout(runButtons);
  right->addWidget(runProgress_);
  right->addWidget(queueLabel_);
  right->addWidget(logView_, 1);

  auto* leftPane = new QWidget(this);
  leftPane->setObjectName(QStringLiteral("leftPane"));
  leftPane->setLayout(left);
  left->setContentsMargins(0, 0, 0, 0);
  leftPane->setFixedWidth(296);
  auto* rightPane = new QWidget(this);
  rightPane->setObjectName(QStringLiteral("rightPane"));
  rightPane->setLayout(right);
  right->setContentsMargins(0, 0, 0, 0);
  rightPane->setMinimumWidth(400);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->addWidget(leftPane);
  root->addWidget(middle, 1);
  root->addWidget(rightPane);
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
  connect(logView_, &LogView::saveRequested, this, &MainWindow::saveLog);
  connect(pictureListView_, &QTreeView::clicked, this,
          [this](const QModelIndex& index) { onPictureRowClicked(index.row()); });
  connect(engineCombo_, &QComboBox::activated, this, [this](int index) {
    engineChosen_ = true;
    setEngine(index == 1 ? EngineChoice::offline : EngineChoice::cloud);
  });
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
  suffixCombo_->setCurrentIndex(settings.suffixIndex);
  idKeywordEdit_->setText(settings.idKeyword);
  portraitKeywordEdit_->setText(settings.portraitKeyword);
  separatorEdit_->setText(settings.separator);
  (settings.order == NameOrder::nameFirst ? nameFirstRadio_ : idFirstRadio_)->setChecked(true);
  if (settings.queriesPerSecond > 0) qpsSpin_->setValue(settings.queriesPerSecond);
  if (settings.engine) {
    engineChosen_ = true;
    setEngine(*settings.engine);
  }
}

WindowSettings MainWindow::currentSettings() const {
  WindowSettings settings;
  settings.folder = lastFolder_;
  settings.suffixIndex = suffixCombo_->currentIndex();
  settings.idKeyword = idKeywordEdit_->text();
  settings.portraitKeyword = portraitKeywordEdit_->text();
  settings.separator = separatorEdit_->text();
  settings.order = nameFirstRadio_->isChecked() ? NameOrder::nameFirst : NameOrder::numberFirst;
  if (engineChosen_) settings.engine = engine_.load();
  settings.queriesPerSecond = qpsSpin_->value();
  return settings;
}

void MainWindow::saveSettings() {
  if (services_.settings != nullptr) saveWindowSettings(*services_.settings, currentSettings());
}

void MainWindow::onKeysRestored(bool found) {
  if (engineChosen_) return;
  // Without keys of one's own the cloud service cannot be used for runs: the offline engine is
  // the one that works out of the box, where it is installed.
  setEngine(!found && services_.offlineReader ? EngineChoice::offline : EngineChoice::cloud);
}

void MainWindow::setEngine(EngineChoice engine) {
  if (engine == EngineChoice::offline && !services_.offlineReader) engine = EngineChoice::cloud;
  engine_ = engine;
  engineCombo_->setCurrentIndex(engine == EngineChoice::offline ? 1 : 0);
  qpsSpin_->setEnabled(engine == EngineChoice::cloud);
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
  lastFolder_ = folder;
  saveSettings();
  ++listingDepth_;
  workflows_->onOpenFolderChosen(fromQString(QDir::toNativeSeparators(folder)));
  --listingDepth_;
  // A close during the listing waited for it to return.
  if (listingDepth_ == 0 && closeRequested_) closeWhenIdle();
}

bool MainWindow::readyToRun() {
  if (closeRequested_ || runUnderWay_) return false;
  if (engine_.load() == EngineChoice::cloud &&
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
  lastProgress_ = {};
  if (mode == RunMode::dryRun) {
    runPlan_->clear();
    planTable_->show();
  }
  runProgress_->setRange(0, 0);  // busy until the first person is done
  runProgress_->setFormat(toQString(captions::progressPreparing()));
  showRunButtons();
  runSummary_ = workflows_->onStartClicked(mode);
  runWatch_->start();
}

void MainWindow::watchRun() {
  showQueuedDrops();
  if (!runUnderWay_) {
    if (queuedDrops_ == 0) runWatch_->stop();
    return;
  }
  if (undoUnderWay_) {
    if (undoSummary_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    try {
      finishUndo(undoSummary_.get());
    } catch (const std::future_error&) {
      finishUndo({});  // stopped before it began
    }
    return;
  }
  if (runSummary_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  try {
    finishRun(runSummary_.get());
  } catch (const std::future_error&) {
    finishRun(std::nullopt);  // stopped before it began
  }
}

void MainWindow::finishRun(const std::optional<BatchSummary>& summary) {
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
  // The run's own answer: beside the program, or the data folder when the program cannot write.
  tally.copyFolder = QDir::toNativeSeparators(toQString(
      summary ? summary->copyFolder
              : copyFolderFor(baseOptions_.copyFolder, dataFolderFor(baseOptions_.dataFolder))));
  logView_->appendSummary(tally);
  runProgress_->setRange(0, std::max(1, lastProgress_.total));
  runProgress_->setValue(lastProgress_.done);
  runProgress_->setFormat(
      tally.stopped
          ? toQString(captions::progressStopped()).arg(lastProgress_.done).arg(lastProgress_.total)
          : toQString(captions::progressDone()).arg(lastProgress_.done).arg(lastProgress_.total));
  showRunButtons();
}

void MainWindow::onUndoClicked() {
  if (closeRequested_ || runUnderWay_ || !workflows_->hasLastRun()) return;
  runUnderWay_ = true;
  undoUnderWay_ = true;
  showRunButtons();
  undoSummary_ = workflows_->onUndoLastRunClicked();
  runWatch_->start();
}

void MainWindow::finishUndo(const UndoSummary& summary) {
  runUnderWay_ = false;
  undoUnderWay_ = false;
  const bool complete = summary.journalRead && summary.left == 0;
  logView_->appendLine(toQString(captions::undoFinished()).arg(summary.undone).arg(summary.left),
                       complete ? LogLineKind::note : LogLineKind::failed);
  showRunButtons();
}

void MainWindow::showRunButtons() {
  startButton_->setEnabled(!runUnderWay_);
  previewButton_->setEnabled(!runUnderWay_);
  stopButton_->setEnabled(runUnderWay_ && !undoUnderWay_);
  undoButton_->setEnabled(!runUnderWay_ && workflows_->hasLastRun());
}

void MainWindow::showProgress(const BatchProgress& progress) {
  lastProgress_ = progress;
  runProgress_->setRange(0, std::max(1, progress.total));
  runProgress_->setValue(progress.done);
  runProgress_->setFormat(
      toQString(captions::progressCount()).arg(progress.done).arg(progress.total));
}

void MainWindow::showPersonReport(const PersonReport& report) {
  if (runMode_ != RunMode::dryRun) return;
  PlannedRename row;
  row.card = QDir::toNativeSeparators(toQString(report.card));
  row.portrait = QDir::toNativeSeparators(toQString(report.portrait));
  row.newName = QFileInfo(toQString(report.newPath)).fileName();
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
  runPlan_->append(row);
}

void MainWindow::onStopClicked() {
  if (!runUnderWay_) return;
  workflows_->requestStop();
  stopButton_->setEnabled(false);
  runProgress_->setFormat(toQString(captions::progressStopping()));
}

void MainWindow::onPictureDropped(const std::vector<Text>& paths) {
  if (closeRequested_) return;
  if (!workflows_->onPictureDropped(paths)) {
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

void MainWindow::onPictureRowClicked(int row) {
  const QString path = toQString(pictureList_->pathAt(row));
  QFile file(path);
  if (file.size() > kLargestPreviewFile || !file.open(QIODevice::ReadOnly)) {
    previewPicture_->setPicture(Bytes());
    return;
  }
  const QByteArray data = file.read(kLargestPreviewFile);
  previewPicture_->setPicture(Bytes(data.constData(), static_cast<std::size_t>(data.size())));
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
  if (listingDepth_ == 0 && !workflows_->busy()) {
    saveSettings();
    event->accept();
    return;
  }
  // Work is under way: stop a listing at its next folder and a run at once (a transfer in
  // flight is cancelled; the person in hand is finished or put back), and close once the work
  // has ended. The window keeps handling events meanwhile, which the worker's control calls
  // need; should the work take longer, the window goes out of sight and the program ends with
  // the work.
  event->ignore();
  if (closeRequested_) return;
  closeRequested_ = true;
  openFolderButton_->setEnabled(false);
  startButton_->setEnabled(false);
  previewButton_->setEnabled(false);
  stopButton_->setEnabled(false);
  runProgress_->setFormat(toQString(captions::progressClosing()));
  workflows_->requestStop();
  workflows_->requestStopListing();
  QTimer::singleShot(kCloseGraceMs, this, [this] { hide(); });
  closeWhenIdle();
}

void MainWindow::closeWhenIdle() {
  if (listingDepth_ > 0) return;  // onOpenFolderClicked comes back here when the walk is done
  if (workflows_->busy()) {
    QTimer::singleShot(20, this, &MainWindow::closeWhenIdle);
    return;
  }
  saveSettings();
  closeRequested_ = false;
  close();
}

}  // namespace idr
