#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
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
#include "app/run_plan_model.h"
#include "app/text_conversion.h"
#include "app/window_placement.h"
#include "workflow/captions.h"
#include "workflow/run_defaults.h"

namespace idr {

namespace {

const char* const kCaption = "证件识别 - idcard-renamer 开源版";
const char* const kCredit = "idcard-renamer 开源版";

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

QString chooseFolderWithDialog(QWidget* owner) {
  return QFileDialog::getExistingDirectory(owner, QStringLiteral("请选择文件夹:"));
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

MainWindow::MainWindow(RunOptions options, QWidget* parent)
    : QWidget(parent), chooseFolder_(chooseFolderWithDialog) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Opens at 1640 x 554 where the screen has room (fitOntoScreen), and can be resized down to
  // what its controls need, which fits a 1280 x 720 screen.
  resize(kOpeningOuterSize);
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(12);
  setFont(font);

  createControls();

  ControlWidgets widgets;
  widgets.resultEdit = resultEdit_;
  widgets.logEdit = logEdit_;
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
  controls_ = std::make_unique<QtControls>(widgets, this);
  workflows_ = std::make_unique<Workflows>(*controls_, std::move(options));

  connect(openFolderButton_, &QPushButton::clicked, this, &MainWindow::onOpenFolderClicked);
  connect(startButton_, &QPushButton::clicked, this, &MainWindow::onStartClicked);
  secretKeyLabel_->installEventFilter(this);

  onCreated();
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

void MainWindow::createControls() {
  // Left: what is being recognised, and the keys.
  previewGroup_ = makeGroup(this, "previewGroup", QStringLiteral("图片预览"));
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

  resultGroup_ = makeGroup(this, "resultGroup", QStringLiteral("识别结果"));
  resultEdit_ = makeTextEdit(resultGroup_, "resultEdit");
  resultEdit_->setFixedHeight(resultEdit_->fontMetrics().lineSpacing() * 2 + 12);
  auto* resultLayout = new QVBoxLayout(resultGroup_);
  resultLayout->addWidget(resultEdit_);

  apiKeyLabel_ = makeLabel(this, "apiKeyLabel", QStringLiteral("百度API Key"));
  apiKeyEdit_ = makeLineEdit(this, "apiKeyEdit", QString());
  secretKeyLabel_ = makeLabel(this, "secretKeyLabel", QStringLiteral("百度ASecret Key"));
  secretKeyLabel_->setCursor(Qt::PointingHandCursor);
  secretKeyEdit_ = makeLineEdit(this, "secretKeyEdit", QString());
  secretKeyEdit_->setEchoMode(QLineEdit::Password);
  showSecretButton_ = new QToolButton(this);
  showSecretButton_->setObjectName(QStringLiteral("showSecretButton"));
  showSecretButton_->setText(QStringLiteral("显示"));
  showSecretButton_->setCheckable(true);
  connect(showSecretButton_, &QToolButton::toggled, this, [this](bool shown) {
    secretKeyEdit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  rememberKeysBox_ = new QCheckBox(QStringLiteral("记住密钥"), this);
  rememberKeysBox_->setObjectName(QStringLiteral("rememberKeysBox"));
  rememberKeysBox_->setToolTip(QStringLiteral("保存在系统密钥环中，下次启动时自动填入"));
  engineLabel_ = makeLabel(this, "engineLabel", QStringLiteral("识别引擎"));
  engineCombo_ = new QComboBox(this);
  engineCombo_->setObjectName(QStringLiteral("engineCombo"));
  engineCombo_->addItem(QStringLiteral("百度云端识别"), static_cast<int>(EngineChoice::cloud));
  engineCombo_->addItem(QStringLiteral("离线识别（本机）"),
                        static_cast<int>(EngineChoice::offline));
  creditLabel_ = makeLabel(this, "creditLabel", QString::fromUtf8(kCredit));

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
  suffixLabel_ = makeLabel(this, "suffixLabel", QStringLiteral("图片后缀名称"));
  suffixCombo_ = new QComboBox(this);
  suffixCombo_->setObjectName(QStringLiteral("suffixCombo"));
  suffixCombo_->setEditable(false);
  for (std::string_view suffix : defaults::kPictureSuffixes)
    suffixCombo_->addItem(
        QString::fromLatin1(suffix.data(), static_cast<qsizetype>(suffix.size())));
  suffixCombo_->setCurrentIndex(0);
  idKeywordLabel_ = makeLabel(this, "idKeywordLabel", QStringLiteral("证件图关键词"));
  idKeywordEdit_ = makeLineEdit(this, "idKeywordEdit", QString::fromUtf8(defaults::kIdKeywordUtf8));
  portraitKeywordLabel_ = makeLabel(this, "portraitKeywordLabel", QStringLiteral("人像图关键词"));
  portraitKeywordEdit_ =
      makeLineEdit(this, "portraitKeywordEdit", QString::fromUtf8(defaults::kPortraitKeywordUtf8));
  separatorLabel_ = makeLabel(this, "separatorLabel", QStringLiteral("姓名证件分隔符"));
  separatorEdit_ = makeLineEdit(this, "separatorEdit", QString::fromLatin1(defaults::kSeparator));
  qpsLabel_ = makeLabel(this, "qpsLabel", QStringLiteral("每秒请求数"));
  qpsSpin_ = new QSpinBox(this);
  qpsSpin_->setObjectName(QStringLiteral("qpsSpin"));
  qpsSpin_->setRange(1, 100);
  qpsSpin_->setValue(kDefaultQueriesPerSecond);
  qpsSpin_->setToolTip(QStringLiteral("云端识别账号每秒允许的请求数"));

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
  idFirstRadio_ = new QRadioButton(QStringLiteral("证件号码-姓名"), orderGroup_);
  idFirstRadio_->setObjectName(QStringLiteral("idFirstRadio"));
  idFirstRadio_->setChecked(true);
  nameFirstRadio_ = new QRadioButton(QStringLiteral("姓名-证件号码"), orderGroup_);
  nameFirstRadio_->setObjectName(QStringLiteral("nameFirstRadio"));
  auto* orderLayout = new QHBoxLayout(orderGroup_);
  orderLayout->addWidget(idFirstRadio_);
  orderLayout->addWidget(nameFirstRadio_);

  openFolderButton_ = makeButton(this, "openFolderButton", QStringLiteral("打开图片文件夹"));
  startButton_ = makeButton(this, "startButton", QStringLiteral("开始更改"));
  for (QPushButton* big : {openFolderButton_, startButton_}) big->setMinimumHeight(40);
  previewButton_ = makeButton(this, "previewButton", QStringLiteral("预览"));
  previewButton_->setToolTip(QStringLiteral("识别并列出将要做的更改，不改动任何文件"));
  stopButton_ = makeButton(this, "stopButton", QStringLiteral("停止"));
  stopButton_->setEnabled(false);
  undoButton_ = makeButton(this, "undoButton", QStringLiteral("撤销上次更改"));
  undoButton_->setEnabled(false);
  runProgress_ = new QProgressBar(this);
  runProgress_->setObjectName(QStringLiteral("runProgress"));
  runProgress_->setRange(0, 1);
  runProgress_->setValue(0);
  runProgress_->setFormat(QStringLiteral("未开始"));
  logView_ = new LogView(this);
  logEdit_ = logView_->textBox();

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
  const QString folder = chooseFolder_(this);
  if (folder.isEmpty() || closeRequested_) return;  // cancelled: nothing to list
  ++listingDepth_;
  workflows_->onOpenFolderChosen(fromQString(QDir::toNativeSeparators(folder)));
  --listingDepth_;
  // A close during the listing waited for it to return.
  if (listingDepth_ == 0 && closeRequested_) closeWhenIdle();
}

void MainWindow::onStartClicked() {
  if (closeRequested_) return;
  workflows_->onStartClicked();
}

void MainWindow::onPictureDropped(const std::vector<Text>& paths) {
  if (closeRequested_) return;
  workflows_->onPictureDropped(paths);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (listingDepth_ == 0 && !workflows_->busy()) {
    event->accept();
    return;
  }
  // Work is under way: stop a listing at its next folder and a batch between two persons, let
  // the current recognition finish so no folder is left half renamed, and close once the work
  // has ended. The window keeps handling events meanwhile, which the worker's control calls need.
  event->ignore();
  if (closeRequested_) return;
  closeRequested_ = true;
  setEnabled(false);
  workflows_->requestStop();
  workflows_->requestStopListing();
  closeWhenIdle();
}

void MainWindow::closeWhenIdle() {
  if (listingDepth_ > 0) return;  // onOpenFolderClicked comes back here when the walk is done
  if (workflows_->busy()) {
    QTimer::singleShot(20, this, &MainWindow::closeWhenIdle);
    return;
  }
  closeRequested_ = false;
  close();
}

}  // namespace idr
