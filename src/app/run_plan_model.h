#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

namespace idr {

// One person of a preview or a run: what the run would do, or did, with their folder.
struct PlannedRename {
  QString card;      // the identity-card picture
  QString portrait;  // the portrait that would be renamed
  QString newName;   // the name it would get; empty when it would not be renamed
  QString status;    // the outcome in words: "将改名" or the reason it would fail
  bool failed = false;
  QString name;               // as read
  bool nameEditable = false;  // the name is in doubt and the user may type it
  bool nameConfirmed = false;
};

// The plan table: card, portrait, name, new name, status, one row per person, in the order the
// run takes them. Rows that fail are set apart by colour. A name in doubt can be typed in.
class RunPlanModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { card, portrait, name, newName, status, columnCount_ };
  // "1" for a row that fails, "0" otherwise: what a filter for failures looks at.
  static constexpr int failedRole = Qt::UserRole + 1;

  // Gives the new file name for a name the user typed (number, separator and suffix are the
  // preview's); empty when the name cannot be used.
  using NameChecker = std::function<QString(int row, const QString& typed)>;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  void setNameChecker(NameChecker checker) { checkName_ = std::move(checker); }

  void clear();
  void append(const PlannedRename& row);
  // Replaces the row of the same card, or appends one.
  void setOutcome(const PlannedRename& row);
  const std::vector<PlannedRename>& rows() const { return rows_; }
  int failedCount() const;

 signals:
  // The user typed a usable name for the person of `row`.
  void nameConfirmed(int row, const QString& name);

 private:
  std::vector<PlannedRename> rows_;
  NameChecker checkName_;
};

}  // namespace idr
