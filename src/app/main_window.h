#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>

#include "app/window_services.h"
#include "app/window_settings.h"
#include "text/text.h"
#include "workflow/card_engines.h"
#include "workflow/roster.h"
#include "workflow/run_plan.h"
#include "workflow/undoable_run.h"
#include "workflow/workflows.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSortFilterProxyModel;
class QSpinBox;
class QVBoxLayout;
class QTimer;
class QTableView;
class QToolButton;
class QTreeView;

namespace idr {

class LogView;
class PictureListModel;
class PicturePreview;
class QueuedRunObserver;
class RememberedKeys;
class RunPlanModel;
class WindowRunEffects;

// The one window of the program. Every control carries its identifier as its object name. The
// window reads its controls on its own thread when the user starts something and hands the work
// its options as values; the work reports back through queued events.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultQueriesPerSecond = 2;
  // Where pressing on the secret-key label leads: the service's key management.
  static const QUrl& keyManagementPage();

  // `options`: where the service answers, where renamed portraits are copied by default and
  // where journals are kept; the rest of a run's options comes from the controls. `services`:
  // outlive the window.
  explicit MainWindow(RunOptions options = {}, WindowServices services = {},
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  PictureListModel& pictureList() { return *pictureList_; }
  LogView& log() { return *logView_; }
  RunPlanModel& runPlan() { return *runPlan_; }
  // The engine the next run or drop reads with.
  CardEngine engine() const;
  bool runUnderWay() const { return runUnderWay_; }
  // Whether 开始更改 would apply a preview's plan rather than read the cards.
  bool hasPlan() const { return plan_ != nullptr; }

  // The folder dialog, opened at `start`; replaceable so the listing can be driven without a
  // person at the screen.
  using FolderChooser = std::function<QString(QWidget* owner, const QString& start)>;
  void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
  // Tells the user something that needs an answer before going on (a message box).
  using MessageShower = std::function<void(QWidget* owner, const QString& message)>;
  void setMessageShower(MessageShower shower) { showMessage_ = std::move(shower); }
  // The save dialog, opened at `start` with `filters` (";;" between them); sets `chosenFilter`
  // to the one the user left chosen. It asks before a file there is replaced. Replaceable as the
  // folder dialog is.
  using SaveFileChooser = std::function<QString(QWidget* owner, const QString& start,
                                                const QString& filters, QString* chosenFilter)>;
  void setRosterFileChooser(SaveFileChooser chooser) { chooseRosterFile_ = std::move(chooser); }

  // Lists each folder as 打开图片文件夹 would (the folders given on the command line); a relative
  // one is taken from `startFolder`, where the program was started: the program works in its
  // own folder.
  void listFolders(const QStringList& folders, const QString& startFolder);

  // Event handlers.
  void onOpenFolderClicked();
  void onStartClicked();
  void onPreviewClicked();
  void onStopClicked();
  void onUndoClicked();
  void onClearListClicked();
  void onRosterClicked();
  // The dropped files in the order the drag source lists them.
  void onPictureDropped(const std::vector<Text>& paths);
  void onSecretKeyLabelPressed();
  void onPictureRowChosen(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void createControls();
  QWidget* createLeftPane();
  QWidget* createMiddlePane();
  QWidget* createRightPane();
  QGridLayout* createRunSettings();
  QGroupBox* createOrderGroup();
  QVBoxLayout* createRunButtons();
  void nameControls();
  void addShortcuts();
  void onCreated();
  void connectControls();
  void applySettings(const WindowSettings& settings);
  WindowSettings currentSettings() const;
  void saveSettings();
  void onKeysRestored(bool found);
  void showEngine();

  // The options of a run or drop as the controls hold them now.
  RunOptions runOptions() const;
  void listPictureFolder(const QString& folder);
  void handleEventsNowAndThen();
  // Whether a run may start with the engine and keys as they are; says why not when it may not.
  bool readyToRun();
  void startRun(RunMode mode);
  void logRunStart(const RunOptions& options);
  void watchRun();
  void finishRun(const std::optional<BatchSummary>& summary);
  void finishUndo(const UndoSummary& summary);
  void showNamesGivenBack(const std::vector<RenamedBack>& renamed);
  void showRunButtons();
  void showUndoableRun();
  void showProgress(const BatchProgress& progress);
  void showPersonReport(const PersonReport& report);
  QString newNameFor(int planRow, const QString& typed) const;
  void dropPlan();
  // The last preview's or run's persons as the roster gives them, with the names typed into a
  // preview's plan since.
  Roster rosterToExport() const;
  void showQueuedDrops();
  void chooseCopyFolder();
  void openCopyFolder();
  void saveLog();
  void closeWhenIdle();
  bool workUnderWay();  // a listing, a run or a read has not ended yet

  QScrollArea* scrollArea_ = nullptr;
  QGroupBox* previewGroup_ = nullptr;
  PicturePreview* previewPicture_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QGroupBox* resultGroup_ = nullptr;
  QPlainTextEdit* resultEdit_ = nullptr;
  QLabel* apiKeyLabel_ = nullptr;
  QLineEdit* apiKeyEdit_ = nullptr;
  QLabel* secretKeyLabel_ = nullptr;
  QLineEdit* secretKeyEdit_ = nullptr;
  QToolButton* showSecretButton_ = nullptr;
  QCheckBox* rememberKeysBox_ = nullptr;
  QLabel* engineLabel_ = nullptr;
  QComboBox* engineCombo_ = nullptr;
  QLabel* creditLabel_ = nullptr;
  QTreeView* pictureListView_ = nullptr;
  PictureListModel* pictureList_ = nullptr;
  QTableView* planTable_ = nullptr;
  RunPlanModel* runPlan_ = nullptr;
  QSortFilterProxyModel* planFilter_ = nullptr;
  QCheckBox* failuresOnlyBox_ = nullptr;
  QLabel* suffixLabel_ = nullptr;
  QComboBox* suffixCombo_ = nullptr;
  QLabel* idKeywordLabel_ = nullptr;
  QLineEdit* idKeywordEdit_ = nullptr;
  QLabel* portraitKeywordLabel_ = nullptr;
  QLineEdit* portraitKeywordEdit_ = nullptr;
  QLabel* separatorLabel_ = nullptr;
  QLineEdit* separatorEdit_ = nullptr;
  QLabel* qpsLabel_ = nullptr;
  QSpinBox* qpsSpin_ = nullptr;
  QLabel* copyFolderLabel_ = nullptr;
  QLineEdit* copyFolderEdit_ = nullptr;
  QPushButton* chooseCopyFolderButton_ = nullptr;
  QPushButton* openCopyFolderButton_ = nullptr;
  QGroupBox* orderGroup_ = nullptr;
  QRadioButton* idFirstRadio_ = nullptr;
  QRadioButton* nameFirstRadio_ = nullptr;
  QPushButton* openFolderButton_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* previewButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* undoButton_ = nullptr;
  QPushButton* clearListButton_ = nullptr;
  QPushButton* rosterButton_ = nullptr;
  QProgressBar* runProgress_ = nullptr;
  QLabel* queueLabel_ = nullptr;
  LogView* logView_ = nullptr;

  WindowServices services_;
  RunOptions baseOptions_;
  Text dataFolder_;
  FolderChooser chooseFolder_;
  MessageShower showMessage_;
  SaveFileChooser chooseRosterFile_;
  RememberedKeys* rememberedKeys_ = nullptr;  // none without a key store
  QString lastFolder_;
  QString rosterFolder_;  // where the last roster was saved
  // The engine as the settings kept it, and whether the user chose one in this session: only
  // that choice outweighs a typed key pair.
  std::optional<CardEngine> savedEngine_;
  bool engineChosenInSession_ = false;

  // The run under way, if any.
  bool runUnderWay_ = false;
  RunMode runMode_ = RunMode::changeFiles;
  std::future<std::optional<BatchSummary>> runSummary_;
  std::future<std::optional<UndoSummary>> undoSummary_;
  bool undoUnderWay_ = false;  // runUnderWay_ is set too: nothing else starts meanwhile
  bool finishPosted_ = false;  // the run's end waits behind its last reports
  BatchProgress lastProgress_;
  QTimer* runWatch_ = nullptr;
  int queuedDrops_ = 0;

  // The plan a preview made, and the one a preview under way is making.
  std::shared_ptr<RunPlan> plan_;
  std::shared_ptr<RunPlan> previewing_;
  std::optional<UndoableRun> undoable_;
  // What the last preview or run reported of each person, in its order, for the roster; none
  // before the first one ends, while one is under way, and once its table is cleared.
  struct ReportedRun {
    Text folder;  // the folder last listed: names the roster's sheet
    RunMode mode = RunMode::changeFiles;
    std::vector<PersonReport> persons;
  };
  ReportedRun reporting_;
  std::optional<ReportedRun> reported_;
  bool undoneSinceRun_ = false;  // an undo is not undone here: redo is the command line's

  std::unique_ptr<WindowRunEffects> effects_;
  std::unique_ptr<QueuedRunObserver> reports_;
  std::unique_ptr<Workflows> workflows_;  // after the observers: it reports to them until it ends
  QElapsedTimer sinceEventsHandled_;
  int listingDepth_ = 0;  // a listing handles events, so a second one may start inside it
  bool closeRequested_ = false;
  bool placed_ = false;  // fitted onto its screen at the first show
};

}  // namespace idr
