#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QUrl>
#include <QWidget>

#include "app/window_services.h"
#include "app/window_settings.h"
#include "session/session.h"
#include "text/text.h"
#include "workflow/card_engines.h"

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
class QTableView;
class QToolButton;
class QTreeView;

namespace idr {

class LogView;
class PictureListModel;
class PicturePreview;
class RememberedKeys;
class RunPlanModel;

// The one window of the program, a view of a Session: it hands the user's clicks and the
// controls' values to the session as commands, and shows the session's snapshot and what its
// observer says. Every control carries its identifier as its object name.
class MainWindow : public QWidget, private SessionObserver {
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
  const SessionSnapshot& shown() const { return session_->snapshot(); }
  // The engine the next run or drop reads with.
  CardEngine engine() const { return shown().engine; }
  // A preview, a run or an undo is under way.
  bool runUnderWay() const;
  bool listingUnderWay() const { return shown().state == SessionState::listing; }
  // Whether 开始更改 would apply a preview's plan rather than read the cards.
  bool hasPlan() const { return shown().state == SessionState::planned; }

  // The folder dialog, opened at `start`; replaceable so the listing can be driven without a
  // person at the screen.
  using FolderChooser = std::function<QString(QWidget* owner, const QString& start)>;
  void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
  // Tells the user something that needs an answer before going on (a message box).
  using MessageShower = std::function<void(QWidget* owner, const QString& message)>;
  void setMessageShower(MessageShower shower) { showMessage_ = std::move(shower); }
  // Asks the user a yes-or-no question before something is done; true for yes.
  using QuestionAsker = std::function<bool(QWidget* owner, const QString& question)>;
  void setQuestionAsker(QuestionAsker asker) { askQuestion_ = std::move(asker); }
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
  void onRedoClicked();
  void onClearListClicked();
  void onRosterClicked();
  // The dropped files in the order the drag source lists them.
  void onPictureDropped(const std::vector<Text>& paths);
  void onSecretKeyLabelPressed();
  void onPictureRowChosen(int row);
  void onPlanRowChosen(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // SessionObserver: what changed in the session, shown in the controls.
  void snapshotChanged(const SessionSnapshot& snapshot) override;
  void picturesListed(int count) override;
  void pictureRenamed(int row) override;
  void picturesChanged() override;
  void planCleared() override;
  void planRowAdded(int row) override;
  void planRowChanged(int row) override;
  void logLine(const Text& line, LogKind kind, LogRecord record) override;
  void pictureShown(const Bytes& picture) override;
  void resultShown(const ResultPieces& pieces) override;
  void clipboardSet(const Text& text) override;
  void closed() override;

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

  // The options the controls hold now, handed to the session whenever one changes.
  RunOptions optionsOfControls() const;
  void sendOptions();
  void showFile(const Text& path);
  void tell(const CommandAnswer& answer);
  // Ctrl+Z and its like belong to a text box that has the focus: its typing, never a run.
  bool focusInTextBox() const;
  void chooseCopyFolder();
  void openCopyFolder();
  void saveLog();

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
  QWidget* planPane_ = nullptr;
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
  QPushButton* redoButton_ = nullptr;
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
  QuestionAsker askQuestion_;
  SaveFileChooser chooseRosterFile_;
  RememberedKeys* rememberedKeys_ = nullptr;  // none without a key store
  QString lastFolder_;
  QString rosterFolder_;  // where the last roster was saved
  // The engine as the settings kept it: saved again unless the user chooses one.
  std::optional<CardEngine> savedEngine_;
  bool controlsReady_ = false;        // the controls are made: their changes go to the session
  bool mayClose_ = false;             // the session has stopped its work after a close
  bool planRunShown_ = false;         // the table shows a run under way
  bool placed_ = false;               // fitted onto its screen at the first show
  std::unique_ptr<Session> session_;  // last: it reports to the controls until it ends
};

}  // namespace idr
