/*
 * Checks the table model of a planned run: its six headers in order, how a planned rename shows as
 * a row, and that only a failed row carries a foreground colour and is counted. It also checks
 * that clear empties the model.
 */
#include "app/run_plan_model.h"

#include <QBrush>
#include <gtest/gtest.h>

namespace idr::test {
namespace {

TEST(RunPlanModel, ShowsFolderCardPortraitNewNameAndStatusWithFailuresInColour) {
  RunPlanModel plan;
  EXPECT_EQ(plan.columnCount(), 6);
  const QStringList headers{QStringLiteral("文件夹"), QStringLiteral("证件图"),
                            QStringLiteral("人像图"), QStringLiteral("姓名"),
                            QStringLiteral("新名称"), QStringLiteral("状态")};
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(plan.headerData(column, Qt::Horizontal).toString(), headers[column]);
  }

  PlannedRename willRename;
  willRename.folder = QStringLiteral("a");
  willRename.card = QStringLiteral("/a/身份证正面.jpg");
  willRename.portrait = QStringLiteral("/a/人脸.jpg");
  willRename.newName = QStringLiteral("110-张三.jpg");
  willRename.status = QStringLiteral("将改名");
  plan.append(willRename);
  // Only card, status and failed are set here; the other fields keep their defaults.
  PlannedRename fails;
  fails.card = QStringLiteral("/b/身份证正面.jpg");
  fails.status = QStringLiteral("处理失败：没有人像图");
  fails.failed = true;
  plan.append(fails);
  ASSERT_EQ(plan.rowCount(), 2);
  EXPECT_EQ(plan.index(0, RunPlanModel::newName).data().toString(), QStringLiteral("110-张三.jpg"));
  // The pictures by their names under the person's folder; their paths in the tips.
  EXPECT_EQ(plan.index(0, RunPlanModel::folder).data().toString(), QStringLiteral("a"));
  // The card cell shows only the file name of /a/身份证正面.jpg, while the full path goes to the
  // tooltip role, as checked for the portrait.
  EXPECT_EQ(plan.index(0, RunPlanModel::card).data().toString(), QStringLiteral("身份证正面.jpg"));
  EXPECT_EQ(plan.index(0, RunPlanModel::portrait).data(Qt::ToolTipRole).toString(),
            QStringLiteral("/a/人脸.jpg"));
  EXPECT_EQ(plan.index(1, RunPlanModel::status).data().toString(),
            QStringLiteral("处理失败：没有人像图"));
  // In column 0 a normal row returns no foreground, leaving the view's default colour, while the
  // failed row returns one.
  EXPECT_FALSE(plan.index(0, 0).data(Qt::ForegroundRole).isValid());
  EXPECT_TRUE(plan.index(1, 0).data(Qt::ForegroundRole).isValid());
  // One of the two rows has failed set.
  EXPECT_EQ(plan.failedCount(), 1);

  plan.clear();
  EXPECT_EQ(plan.rowCount(), 0);
}

}  // namespace
}  // namespace idr::test
