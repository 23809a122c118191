/*
 * Installs the library's Chinese translations into the running application; a standard Cancel
 * button must then read 取消, and the install must report success.
 */
#include "app/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace idr::test {
namespace {

TEST(QtTranslations, StandardButtonsSpeakChinese) {
  ASSERT_TRUE(installQtChineseTranslations(*QApplication::instance()));
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

}  // namespace
}  // namespace idr::test
