#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace idr {

// One person of a preview run: what the run would do with their folder.
struct PlannedRename {
  QString card;      // the identity-card picture
  QString portrait;  // the portrait that would be renamed
  QString newName;   // the name it would get; empty when it would not be renamed
  QString status;    // the outcome in words: "将改名" or the reason it would fail
  bool failed = false;
};

// The preview table: card, portrait, planned new name, status, one row per person, in the order
// the run would take them. Rows that would fail are set apart by colour.
class RunPlanModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { card, portrait, newName, status, columnCount_ };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  void clear();
  void append(const PlannedRename& row);
  const std::vector<PlannedRename>& rows() const { return rows_; }
  int failedCount() const;

 private:
  std::vector<PlannedRename> rows_;
};

}  // namespace idr
