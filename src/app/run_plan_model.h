#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

namespace idr {

// One person of a preview or a run: what the run would do, or did, with their folder.
struct PlannedRename {
  QString folder;    // the person's folder, under the listed folder
  QString card;      // the identity-card picture's path
  QString portrait;  // the path of the portrait that would be renamed
  QString newName;   // the name it would get; empty when it would not be renamed
  QString status;    // the outcome in words: "将改名" or the reason it would fail
  bool failed = false;
  QString name;               // as read
  bool nameEditable = false;  // the name is in doubt and the user may type it
  bool nameConfirmed = false;
};

// The plan table: folder, card, portrait, name, new name, status, one row per person, in the
// order the run takes them. The pictures are shown by their file names (their paths in the
// tips): the person's folder says where they are. Rows that fail are set apart by colour. A
// name in doubt can be typed in.
class RunPlanModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { folder, card, portrait, name, newName, status, columnCount_ };
  // "1" for a row that fails, "0" otherwise: what a filter for failures looks at.
  static constexpr int failedRole = Qt::UserRole + 1;

  // Takes a name the user typed for the person of `row`: true when it is used (the row is then
  // set anew through setRow), false when it is no name.
  using NameConfirmer = std::function<bool(int row, const QString& typed)>;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  void setNameConfirmer(NameConfirmer confirmer) { confirmName_ = std::move(confirmer); }

  void clear();
  void append(const PlannedRename& row);
  void setRow(int row, const PlannedRename& shown);
  const std::vector<PlannedRename>& rows() const { return rows_; }
  int failedCount() const;

 private:
  std::vector<PlannedRename> rows_;
  NameConfirmer confirmName_;
};

}  // namespace idr
