#pragma once

#include <QUrl>
#include <QWidget>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/window_services.h"
#include "app/window_settings.h"
#include "text/text.h"
#include "workflow/workflows.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QTableView;
class QToolButton;
class QTreeView;

namespace idr {

class Controls;
class LogView;
class PictureListModel;
class PicturePreview;
class QtControls;
class RememberedKeys;
class RunPlanModel;

// The one window of the program. Every control carries its identifier as its object name.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultQueriesPerSecond = 2;
  // Where pressing on the secret-key label leads: the service's key management.
  static const QUrl& keyManagementPage();

  // `options`: where the service answers and where renamed portraits are copied; the rest of a
  // run's options comes from the controls. `services`: outlive the window.
  explicit MainWindow(RunOptions options = {}, WindowServices services = {},
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  Controls& controls();
  PictureListModel& pictureList() { return *pictureList_; }
  LogView& log() { return *logView_; }
  RunPlanModel& runPlan() { return *runPlan_; }
  EngineChoice engine() const;
  bool runUnderWay() const { return runUnderWay_; }

  // The folder dialog, opened at `start`; replaceable so the listing can be driven without a
  // person at the screen.
  using FolderChooser = std::function<QString(QWidget* owner, const QString& start)>;
  void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
  // Tells the user something that needs an answer before going on (a message box).
  using MessageShower = std::function<void(QWidget* owner, const QString& message)>;
  void setMessageShower(MessageShower shower) { showMessage_ = std::move(shower); }

  // Event handlers.
  void onOpenFolderClicked();
  void onStartClicked();
  void onPreviewClicked();
  void onStopClicked();
  void onUndoClicked();
  // The dropped files in the order the drag source lists them.
  void onPictureDropped(const std::vector<Text>& paths);
  void onSecretKeyLabelPressed();
  void onPictureRowClicked(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void createControls();
  void onCreated();
  void connectControls();
  void applySettings(const WindowSettings& settings);
  WindowSettings currentSettings() const;
  void saveSettings();
  void onKeysRestored(bool found);
  void setEngine(EngineChoice engine);

  // Whether a run may start with the engine and keys as they are; says why not when it may not.
  bool readyToRun();
  void startRun(RunMode mode);
  void watchRun();
  void finishRun(const std::optional<BatchSummary>& summary);
  void finishUndo(const UndoSummary& summary);
  void showRunButtons();
  void showProgress(const BatchProgress& progress);
  void showPersonReport(const PersonReport& report);
  void showQueuedDrops();
  void saveLog();
  void closeWhenIdle();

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
  QGroupBox* orderGroup_ = nullptr;
  QRadioButton* idFirstRadio_ = nullptr;
  QRadioButton* nameFirstRadio_ = nullptr;
  QPushButton* openFolderButton_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* previewButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* undoButton_ = nullptr;
  QProgressBar* runProgress_ = nullptr;
  QLabel* queueLabel_ = nullptr;
  LogView* logView_ = nullptr;

  WindowServices services_;
  RunOptions baseOptions_;
  FolderChooser chooseFolder_;
  MessageShower showMessage_;
  RememberedKeys* rememberedKeys_ = nullptr;  // none without a key store
  QString lastFolder_;
  bool engineChosen_ = false;  // by the settings or the user; else by whether keys are stored
  std::atomic<EngineChoice> engine_{EngineChoice::cloud};  // read by the worker's reader factory

  // The run under way, if any.
  bool runUnderWay_ = false;
  RunMode runMode_ = RunMode::changeFiles;
  std::future<BatchSummary> runSummary_;
  std::future<UndoSummary> undoSummary_;
  bool undoUnderWay_ = false;  // runUnderWay_ is set too: nothing else starts meanwhile
  BatchProgress lastProgress_;
  QTimer* runWatch_ = nullptr;
  int queuedDrops_ = 0;

  std::unique_ptr<QtControls> controls_;
  std::unique_ptr<Workflows> workflows_;  // after controls_: it uses them until it has ended
  int listingDepth_ = 0;  // a listing handles events, so a second one may start inside it
  bool closeRequested_ = false;
  bool placed_ = false;  // fitted onto its screen at the first show
};

}  // namespace idr
