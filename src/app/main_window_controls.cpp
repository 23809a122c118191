#include <limits>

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
#include "app/main_window.h"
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

// A label names its box: a click on the label, its mnemonic and a screen reader all lead there.
void nameBy(QLabel* label, QWidget* box) {
  label->setBuddy(box);
  box->setAccessibleName(label->text());
}

// What the window scrolls on a small screen. Its height is what its controls need at least, not
// what its wrapped captions would like, so it scrolls only where the screen is truly too small.
class ScrolledContent final : public QWidget {
 public:
  int heightForWidth(int) const override { return -1; }
};

}  // namespace

void MainWindow::createControls() {
  QWidget* left = createLeftPane();
  QWidget* middle = createMiddlePane();
  QWidget* right = createRightPane();

  // On a screen too small for the controls, the window scrolls instead of cutting them off.
  auto* content = new ScrolledContent;
  content->setObjectName(QStringLiteral("windowContent"));
  auto* root = new QHBoxLayout(content);
  root->setContentsMargins(6, 6, 6, 6);
  root->addWidget(left);
  root->addWidget(middle, 1);
  root->addWidget(right);
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName(QStringLiteral("windowScroll"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scrollArea_);
}

QWidget* MainWindow::createLeftPane() {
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
  // A box of a form, not a text editor: Tab moves on.
  resultEdit_->setTabChangesFocus(true);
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
  for (const CardEngineEntry& entry : cardEngines()) {
    engineCombo_->addItem(toQString(entry.caption()));
    if (services_.engines.contains(entry.engine)) continue;
    // Shown, so the choice is known to exist, but not offered until the engine is installed.
    if (auto* items = qobject_cast<QStandardItemModel*>(engineCombo_->model())) {
      QStandardItem* item = items->item(engineCombo_->count() - 1);
      item->setEnabled(false);
      if (entry.missingCaption != nullptr) item->setToolTip(toQString(entry.missingCaption()));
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

  auto* leftPane = new QWidget(this);
  leftPane->setObjectName(QStringLiteral("leftPane"));
  leftPane->setLayout(left);
  left->setContentsMargins(0, 0, 0, 0);
  leftPane->setFixedWidth(296);
  return leftPane;
}

QWidget* MainWindow::createMiddlePane() {
  // Middle: the pictures found, and the plan of a preview or the outcome of a run.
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
  pictureListView_->setMinimumWidth(300);
  clearListButton_ = makeButton(this, "clearListButton", toQString(captions::clearListButton()));

  runPlan_ = new RunPlanModel(this);
  runPlan_->setNameConfirmer([this](int row, const QString& typed) {
    return session_->correctName(row, fromQString(typed));
  });
  planFilter_ = new QSortFilterProxyModel(this);
  planFilter_->setSourceModel(runPlan_);
  planFilter_->setFilterRole(RunPlanModel::failedRole);
  planFilter_->setFilterKeyColumn(0);
  planTable_ = new QTableView(this);
  planTable_->setObjectName(QStringLiteral("planTable"));
  planTable_->setModel(planFilter_);
  planTable_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
  planTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  planTable_->verticalHeader()->hide();
  // The columns fit their contents (see fitPlanColumns); the status takes the room that is left.
  planTable_->horizontalHeader()->setStretchLastSection(true);
  planTable_->setTabKeyNavigation(false);
  failuresOnlyBox_ = new QCheckBox(toQString(captions::planFailuresOnly()), this);
  failuresOnlyBox_->setObjectName(QStringLiteral("failuresOnlyBox"));

  auto* listPane = new QWidget(this);
  auto* listLayout = new QVBoxLayout(listPane);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->addWidget(pictureListView_, 1);
  auto* listButtons = new QHBoxLayout;
  listButtons->addStretch(1);
  listButtons->addWidget(clearListButton_);
  listLayout->addLayout(listButtons);

  planPane_ = new QWidget(this);
  planPane_->setObjectName(QStringLiteral("planPane"));
  auto* planLayout = new QVBoxLayout(planPane_);
  planLayout->setContentsMargins(0, 0, 0, 0);
  planLayout->addWidget(failuresOnlyBox_);
  planLayout->addWidget(planTable_, 1);
  planPane_->hide();  // until a preview or a run fills it

  auto* middle = new QSplitter(Qt::Vertical, this);
  middle->setObjectName(QStringLiteral("listSplitter"));
  middle->setChildrenCollapsible(false);
  middle->addWidget(listPane);
  middle->addWidget(planPane_);
  return middle;
}

QWidget* MainWindow::createRightPane() {
  // Right: the settings of a run, its buttons, its progress and its log.
  auto* right = new QVBoxLayout;
  right->addLayout(createRunSettings());
  right->addWidget(createOrderGroup());
  right->addLayout(createRunButtons());
  right->addWidget(runProgress_);
  right->addWidget(queueLabel_);
  right->addWidget(logView_, 1);

  auto* rightPane = new QWidget(this);
  rightPane->setObjectName(QStringLiteral("rightPane"));
  rightPane->setLayout(right);
  right->setContentsMargins(0, 0, 0, 0);
  rightPane->setMinimumWidth(400);
  return rightPane;
}

// The boxes that shape the new names and the run: suffix, keywords, separator, rate, copies.
QGridLayout* MainWindow::createRunSettings() {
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
  copyFolderLabel_ = makeLabel(this, "copyFolderLabel", toQString(captions::copyFolderLabel()));
  copyFolderEdit_ = makeLineEdit(
      this, "copyFolderEdit",
      QDir::toNativeSeparators(toQString(copyFolderFor(baseOptions_.copyFolder, dataFolder_))));
  chooseCopyFolderButton_ =
      makeButton(this, "chooseCopyFolderButton", toQString(captions::chooseCopyFolderButton()));
  openCopyFolderButton_ =
      makeButton(this, "openCopyFolderButton", toQString(captions::openCopyFolderButton()));

  auto* copyRow = new QHBoxLayout;
  copyRow->addWidget(copyFolderEdit_, 1);
  copyRow->addWidget(chooseCopyFolderButton_);
  copyRow->addWidget(openCopyFolderButton_);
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
  form->addWidget(copyFolderLabel_, 5, 0);
  form->addLayout(copyRow, 5, 1);
  form->setColumnStretch(1, 1);

  return form;
}

// Number first or name first in the new names.
QGroupBox* MainWindow::createOrderGroup() {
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

  return orderGroup_;
}

// The buttons of a run, its progress bar, the queue's note and the log.
QVBoxLayout* MainWindow::createRunButtons() {
  openFolderButton_ = makeButton(this, "openFolderButton", toQString(captions::openFolderButton()));
  startButton_ = makeButton(this, "startButton", toQString(captions::startButton()));
  for (QPushButton* big : {openFolderButton_, startButton_}) big->setMinimumHeight(40);
  previewButton_ = makeButton(this, "previewButton", toQString(captions::previewButton()));
  previewButton_->setToolTip(toQString(captions::previewButtonTip()));
  stopButton_ = makeButton(this, "stopButton", toQString(captions::stopButton()));
  stopButton_->setEnabled(false);
  undoButton_ = makeButton(this, "undoButton", toQString(captions::undoButton()));
  undoButton_->setEnabled(false);
  redoButton_ = makeButton(this, "redoButton", toQString(captions::redoButton()));
  redoButton_->setEnabled(false);
  rosterButton_ = makeButton(this, "rosterButton", toQString(captions::rosterButton()));
  rosterButton_->setToolTip(toQString(captions::rosterButtonTip()));
  rosterButton_->setEnabled(false);
  runProgress_ = new QProgressBar(this);
  runProgress_->setObjectName(QStringLiteral("runProgress"));
  runProgress_->setRange(0, 1);
  runProgress_->setValue(0);
  runProgress_->setFormat(toQString(captions::progressIdle()));
  queueLabel_ = makeLabel(this, "queueLabel", QString());
  queueLabel_->hide();
  logView_ = new LogView(this);
  logView_->textBox()->setTabChangesFocus(true);

  auto* mainButtons = new QHBoxLayout;
  mainButtons->addWidget(openFolderButton_);
  mainButtons->addWidget(startButton_);
  auto* runButtons = new QHBoxLayout;
  runButtons->addWidget(previewButton_);
  runButtons->addWidget(stopButton_);
  runButtons->addWidget(rosterButton_);
  // Undo and redo go together, on a row of their own: five buttons in one row would not keep
  // their captions on the smallest screens.
  auto* undoButtons = new QHBoxLayout;
  undoButtons->addWidget(undoButton_);
  undoButtons->addWidget(redoButton_);
  auto* buttons = new QVBoxLayout;
  buttons->addLayout(mainButtons);
  buttons->addLayout(runButtons);
  buttons->addLayout(undoButtons);
  return buttons;
}

void MainWindow::nameControls() {
  nameBy(apiKeyLabel_, apiKeyEdit_);
  nameBy(secretKeyLabel_, secretKeyEdit_);
  nameBy(engineLabel_, engineCombo_);
  nameBy(suffixLabel_, suffixCombo_);
  nameBy(idKeywordLabel_, idKeywordEdit_);
  nameBy(portraitKeywordLabel_, portraitKeywordEdit_);
  nameBy(separatorLabel_, separatorEdit_);
  nameBy(qpsLabel_, qpsSpin_);
  nameBy(copyFolderLabel_, copyFolderEdit_);
  // Boxes whose label is their frame's or their column's title.
  resultEdit_->setAccessibleName(resultGroup_->title());
  pictureListView_->setAccessibleName(toQString(captions::pictureListHeader()));
  // A button's name is its caption; said outright, since the caption ends in an ellipsis.
  rosterButton_->setAccessibleName(rosterButton_->text());
  orderGroup_->setAccessibleName(toQString(captions::idFirstRadio()) + QLatin1Char('/') +
                                 toQString(captions::nameFirstRadio()));
}

void MainWindow::addShortcuts() {
  const std::pair<QKeySequence, void (MainWindow::*)()> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), &MainWindow::onOpenFolderClicked},
      {QKeySequence(Qt::Key_F5), &MainWindow::onPreviewClicked},
      {QKeySequence(Qt::CTRL | Qt::Key_Return), &MainWindow::onStartClicked},
      {QKeySequence(Qt::CTRL | Qt::Key_Enter), &MainWindow::onStartClicked},
      {QKeySequence(Qt::Key_Escape), &MainWindow::onStopClicked},
  };
  for (const auto& [sequence, handler] : keys) {
    auto* shortcut = new QShortcut(sequence, this);
    connect(shortcut, &QShortcut::activated, this, handler);
  }
  // Undo and redo of a run, unless a text box has the focus: there they are the box's own (a
  // read-only box has none), and never reach a run.
  const std::pair<QKeySequence::StandardKey, void (MainWindow::*)()> runKeys[] = {
      {QKeySequence::Undo, &MainWindow::onUndoClicked},
      {QKeySequence::Redo, &MainWindow::onRedoClicked},
  };
  for (const auto& [standard, handler] : runKeys) {
    auto* shortcut = new QShortcut(standard, this);
    connect(shortcut, &QShortcut::activated, this, [this, handler = handler] {
      if (!focusInTextBox()) (this->*handler)();
    });
  }
  // The buttons say their keys.
  const std::pair<QPushButton*, QKeySequence> shown[] = {
      {openFolderButton_, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {previewButton_, QKeySequence(Qt::Key_F5)},
      {startButton_, QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {stopButton_, QKeySequence(Qt::Key_Escape)},
  };
  for (const auto& [button, sequence] : shown) {
    const QString key = sequence.toString(QKeySequence::NativeText);
    button->setToolTip(button->toolTip().isEmpty()
                           ? key
                           : button->toolTip() + QStringLiteral("（") + key + QStringLiteral("）"));
  }
}

}  // namespace idr
