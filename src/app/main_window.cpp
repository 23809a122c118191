#include "app/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <limits>

#include "app/picture_list_model.h"
#include "app/picture_preview.h"
#include "app/qt_controls.h"
#include "app/text_conversion.h"
#include "workflow/captions.h"
#include "workflow/run_defaults.h"

namespace idr {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QRect where) {
  auto* label = new QLabel(parent);
  // Captions are shown as the characters they are: a failure reason from the service may hold
  // "<" and "&", which would otherwise be taken for markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(caption);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(where);
  return label;
}

// Single-line box: scrolls sideways with the caret, no length limit.
QLineEdit* makeLineEdit(QWidget* parent, const char* name, const QString& text, QRect where) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(std::numeric_limits<int>::max());
  edit->setGeometry(where);
  return edit;
}

// Multi-line box: wraps at its width, Enter starts a line, no scroll bars but follows the caret.
QPlainTextEdit* makeTextEdit(QWidget* parent, const char* name, QRect where) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setGeometry(where);
  return edit;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& caption, QRect where) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(QString::fromLatin1(name));
  group->setGeometry(where);
  return group;
}

QString chooseFolderWithDialog(QWidget* owner) {
  return QFileDialog::getExistingDirectory(owner, toQString(captions::folderDialogTitle()));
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
  setWindowTitle(toQString(captions::windowTitle()));
  // Fixed frame: title bar, system menu, minimise and close, no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kOuterWidth, kOuterHeight);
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
  previewGroup_ =
      makeGroup(this, "previewGroup", toQString(captions::previewGroupTitle()), {0, 4, 296, 224});
  previewPicture_ = new PicturePreview(previewGroup_);
  previewPicture_->setObjectName(QStringLiteral("previewPicture"));
  previewPicture_->setGeometry(8, 24, 280, 184);
  statusLabel_ = makeLabel(previewPicture_, "statusLabel", toQString(captions::statusWaiting()),
                           {23, 79, 240, 40});
  statusLabel_->setAlignment(Qt::AlignCenter);

  resultGroup_ =
      makeGroup(this, "resultGroup", toQString(captions::resultGroupTitle()), {1, 232, 295, 72});
  resultEdit_ = makeTextEdit(resultGroup_, "resultEdit", {6, 18, 279, 30});

  apiKeyLabel_ =
      makeLabel(this, "apiKeyLabel", toQString(captions::apiKeyLabel()), {8, 312, 104, 32});
  apiKeyEdit_ = makeLineEdit(this, "apiKeyEdit", QString(), {8, 352, 280, 24});
  secretKeyLabel_ =
      makeLabel(this, "secretKeyLabel", toQString(captions::secretKeyLabel()), {8, 392, 104, 32});
  secretKeyLabel_->setCursor(Qt::PointingHandCursor);
  secretKeyEdit_ = makeLineEdit(this, "secretKeyEdit", QString(), {8, 432, 280, 24});
  creditLabel_ =
      makeLabel(this, "creditLabel", toQString(captions::windowCredit()), {64, 472, 128, 32});

  pictureList_ = new PictureListModel(this);
  pictureListView_ = new QTreeView(this);
  pictureListView_->setObjectName(QStringLiteral("pictureList"));
  pictureListView_->setGeometry(304, 8, 832, 504);
  pictureListView_->setRootIsDecorated(false);
  pictureListView_->setItemsExpandable(false);
  pictureListView_->setUniformRowHeights(true);
  pictureListView_->setAllColumnsShowFocus(true);
  pictureListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pictureListView_->setModel(pictureList_);
  pictureListView_->header()->setStretchLastSection(false);
  pictureListView_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  pictureListView_->header()->resizeSection(0, 832);

  suffixLabel_ =
      makeLabel(this, "suffixLabel", toQString(captions::suffixLabel()), {1152, 16, 88, 24});
  suffixCombo_ = new QComboBox(this);
  suffixCombo_->setObjectName(QStringLiteral("suffixCombo"));
  suffixCombo_->setEditable(false);
  for (std::string_view suffix : defaults::kPictureSuffixes)
    suffixCombo_->addItem(
        QString::fromLatin1(suffix.data(), static_cast<qsizetype>(suffix.size())));
  suffixCombo_->setCurrentIndex(0);
  suffixCombo_->setGeometry(1264, 16, 232, 24);

  idKeywordLabel_ =
      makeLabel(this, "idKeywordLabel", toQString(captions::idKeywordLabel()), {1152, 48, 88, 24});
  idKeywordEdit_ = makeLineEdit(this, "idKeywordEdit", QString::fromUtf8(defaults::kIdKeywordUtf8),
                                {1264, 48, 232, 24});
  portraitKeywordLabel_ =
      makeLabel(this, "portraitKeywordLabel", toQString(captions::portraitKeywordLabel()),
                {1152, 80, 88, 24});
  portraitKeywordEdit_ =
      makeLineEdit(this, "portraitKeywordEdit", QString::fromUtf8(defaults::kPortraitKeywordUtf8),
                   {1264, 80, 232, 24});
  separatorLabel_ =
      makeLabel(this, "separatorLabel", toQString(captions::separatorLabel()), {1152, 112, 88, 24});
  separatorEdit_ = makeLineEdit(this, "separatorEdit", QString::fromLatin1(defaults::kSeparator),
                                {1264, 112, 232, 24});

  orderGroup_ = makeGroup(this, "orderGroup", QString(), {1168, 152, 336, 88});
  // Both radio buttons share the group box as parent, so selecting one clears the other.
  idFirstRadio_ = new QRadioButton(toQString(captions::idFirstRadio()), orderGroup_);
  idFirstRadio_->setObjectName(QStringLiteral("idFirstRadio"));
  idFirstRadio_->setGeometry(16, 16, 200, 24);
  idFirstRadio_->setChecked(true);
  nameFirstRadio_ = new QRadioButton(toQString(captions::nameFirstRadio()), orderGroup_);
  nameFirstRadio_->setObjectName(QStringLiteral("nameFirstRadio"));
  nameFirstRadio_->setGeometry(16, 48, 200, 24);

  openFolderButton_ = new QPushButton(toQString(captions::openFolderButton()), this);
  openFolderButton_->setObjectName(QStringLiteral("openFolderButton"));
  openFolderButton_->setGeometry(1152, 248, 136, 48);
  startButton_ = new QPushButton(toQString(captions::startButton()), this);
  startButton_->setObjectName(QStringLiteral("startButton"));
  startButton_->setGeometry(1312, 248, 136, 48);

  logEdit_ = makeTextEdit(this, "logEdit", {1145, 320, 472, 189});
}

void MainWindow::onCreated() {
  // Files dropped anywhere on the window reach the window itself: no control takes a drop of
  // its own (an edit box would otherwise paste the file's path into itself).
  for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
  setAcceptDrops(true);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window manager adds its frame only once the window is mapped; the outer size is what
  // is fixed, so the client area gives way to the frame.
  QTimer::singleShot(0, this, &MainWindow::keepOuterSize);
}

void MainWindow::keepOuterSize() {
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize client(kOuterWidth - frame.width(), kOuterHeight - frame.height());
  if (client != size()) setFixedSize(client);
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
