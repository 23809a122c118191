#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include <vector>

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
class QTableView;
class QToolButton;
class QTreeView;

namespace idr {

class Controls;
class LogView;
class PictureListModel;
class PicturePreview;
class QtControls;
class RunPlanModel;

// The one window of the program. Every control carries its identifier as its object name.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultQueriesPerSecond = 2;
  // Where pressing on the secret-key label leads: the service's key management.
  static const QUrl& keyManagementPage();

  // `options`: where the service answers and where renamed portraits are copied; the rest of a
  // run's options comes from the controls.
  explicit MainWindow(RunOptions options = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  Controls& controls();
  PictureListModel& pictureList() { return *pictureList_; }

  // The folder dialog; replaceable so the listing can be driven without a person at the screen.
  using FolderChooser = std::function<QString(QWidget* owner)>;
  void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

  // Event handlers.
  void onOpenFolderClicked();
  void onStartClicked();
  // The dropped files in the order the drag source lists them.
  void onPictureDropped(const std::vector<Text>& paths);
  void onSecretKeyLabelPressed();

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
  LogView* logView_ = nullptr;
  QPlainTextEdit* logEdit_ = nullptr;  // the text box of logView_

  FolderChooser chooseFolder_;
  std::unique_ptr<QtControls> controls_;
  std::unique_ptr<Workflows> workflows_;  // after controls_: it uses them until it has ended
  int listingDepth_ = 0;  // a listing handles events, so a second one may start inside it
  bool closeRequested_ = false;
  bool placed_ = false;  // fitted onto its screen at the first show
};

}  // namespace idr
