/*
 * Checks that settings written by saveWindowSettings to an INI file come back through
 * loadWindowSettings, and that missing or unreadable keys give way to the fallback values passed
 * in. It also checks that keepDaysSetting reads run/keepDays and writes its result back. Each test
 * writes with one QSettings and lets it go out of scope so the file is written, then reads through
 * a fresh QSettings on the same path. Some tests write raw INI text with QFile to store values the
 * save function never produces.
 */
#include "app/window_settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace idr::test {
namespace {

// The fallback values handed to loadWindowSettings; fields left unset here (folders, suffix,
// order, engine) are expected to come back empty, numberFirst or without an engine when the file
// lacks them.
WindowSettings defaults() {
  WindowSettings values;
  values.idKeyword = QStringLiteral("身份证正面");
  values.portraitKeyword = QStringLiteral("人脸");
  values.separator = QStringLiteral("-");
  return values;
}

// A fresh temporary directory per test; dir is declared before path so it exists when filePath is
// called.
class WindowSettingsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("window.ini"));
};

TEST_F(WindowSettingsTest, WhatIsSavedComesBackAtTheNextStart) {
  WindowSettings saved = defaults();
  saved.folder = QStringLiteral("/home/user/照片");
  saved.rosterFolder = QStringLiteral("/home/user/名册");
  saved.suffix = QStringLiteral(".bmp");
  saved.idKeyword = QStringLiteral("证");
  saved.portraitKeyword = QStringLiteral("像");
  saved.separator = QStringLiteral("_");
  saved.order = NameOrder::nameFirst;
  saved.engine = CardEngine::cloud;
  saved.queriesPerSecond = 2;
  {
    QSettings settings(path, QSettings::IniFormat);
    saveWindowSettings(settings, saved);
  }
  QSettings settings(path, QSettings::IniFormat);
  const WindowSettings loaded = loadWindowSettings(settings, defaults());
  EXPECT_EQ(loaded.folder, saved.folder);
  EXPECT_EQ(loaded.rosterFolder, saved.rosterFolder);
  EXPECT_EQ(loaded.suffix, QStringLiteral(".bmp"));
  EXPECT_EQ(loaded.idKeyword, saved.idKeyword);
  EXPECT_EQ(loaded.portraitKeyword, saved.portraitKeyword);
  EXPECT_EQ(loaded.separator, saved.separator);
  EXPECT_EQ(loaded.order, NameOrder::nameFirst);
  EXPECT_EQ(loaded.engine, CardEngine::cloud);
  EXPECT_EQ(loaded.queriesPerSecond, 2);
}

// The engine is kept by its name, as earlier versions wrote it: a saved choice outlives a
// reordering of the engines.
TEST_F(WindowSettingsTest, TheEngineIsKeptByName) {
  // An unknown name such as "quantum" must load as no engine rather than as any listed one.
  const struct {
    const char* written;
    std::optional<CardEngine> loaded;
  } cases[] = {{"cloud", CardEngine::cloud}, {"offline", CardEngine::offline}, {"quantum", {}}};
  for (const auto& c : cases) {
    {
      QSettings settings(path, QSettings::IniFormat);
      settings.setValue(QStringLiteral("window/engine"), QString::fromUtf8(c.written));
    }
    QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(loadWindowSettings(settings, defaults()).engine, c.loaded) << c.written;
  }
  // After the loading cases, the same key is checked the other way: saving offline must write the
  // text "offline", not a number.
  WindowSettings saved = defaults();
  saved.engine = CardEngine::offline;
  {
    QSettings settings(path, QSettings::IniFormat);
    saveWindowSettings(settings, saved);
  }
  QSettings settings(path, QSettings::IniFormat);
  EXPECT_EQ(settings.value(QStringLiteral("window/engine")).toString(), "offline");
}

TEST_F(WindowSettingsTest, FirstStartGivesTheDefaults) {
  QSettings settings(path, QSettings::IniFormat);
  const WindowSettings loaded = loadWindowSettings(settings, defaults());
  EXPECT_TRUE(loaded.folder.isEmpty());
  EXPECT_TRUE(loaded.rosterFolder.isEmpty());
  EXPECT_TRUE(loaded.suffix.isEmpty());
  EXPECT_EQ(loaded.idKeyword, QStringLiteral("身份证正面"));
  EXPECT_EQ(loaded.portraitKeyword, QStringLiteral("人脸"));
  EXPECT_EQ(loaded.separator, QStringLiteral("-"));
  EXPECT_EQ(loaded.order, NameOrder::numberFirst);
  EXPECT_FALSE(loaded.engine.has_value());
}

TEST_F(WindowSettingsTest, DamagedValuesFallBackToTheDefaults) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Each key is unusable: suffix 7 is no known position, sideways and quantum are no known names,
  // and -3 is a negative rate, which the test expects to load as 0.
  file.write("[window]\nsuffix=7\norder=sideways\nengine=quantum\nqueriesPerSecond=-3\n");
  file.close();
  QSettings settings(path, QSettings::IniFormat);
  const WindowSettings loaded = loadWindowSettings(settings, defaults());
  EXPECT_TRUE(loaded.suffix.isEmpty());
  EXPECT_EQ(loaded.order, NameOrder::numberFirst);
  EXPECT_FALSE(loaded.engine.has_value());
  EXPECT_EQ(loaded.queriesPerSecond, 0);
}

// The file holds the suffix itself; a file from before holds its position in the list of then,
// which is read through that list once and saved back as the suffix.
TEST_F(WindowSettingsTest, TheSuffixIsKeptByValueAndAnOldPositionIsReadOnce) {
  struct Case {
    const char* line;
    QString suffix;
  } cases[] = {
      {"suffix=.png", QStringLiteral(".png")},
      {"suffix=.bmp", QStringLiteral(".bmp")},
      {"suffix=0", QStringLiteral(".jpg")},
      {"suffix=1", QStringLiteral(".png")},
      {"suffix=2", QStringLiteral(".bmp")},
      {"suffix=3", QString()},
      {"suffix=.gif", QString()},
      {"suffix=-1", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Removed so no key from the previous case lingers in the file.
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("[window]\n") + c.line + "\n");
    file.close();
    {
      QSettings settings(path, QSettings::IniFormat);
      const WindowSettings loaded = loadWindowSettings(settings, defaults());
      EXPECT_EQ(loaded.suffix, c.suffix);
      // Saving what was loaded turns an old position into the suffix text, for example suffix=1
      // loads as .png and is written back as .png; positions outside 0 to 2 and unknown suffixes
      // load and save as empty.
      saveWindowSettings(settings, loaded);
    }
    QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("window/suffix")).toString(), c.suffix);
  }
}

// Missing, negative, non-numeric and overlarge values all give 90, while 0 is kept. Either way the
// value returned is the one found in the file afterwards.
TEST_F(WindowSettingsTest, KeepDaysComeFromTheFileOrTheDefaultWhichIsWrittenThere) {
  int files = 0;
  struct Case {
    const char* line;
    int days;
  };
  for (const Case& c :
       {Case{"", 90}, Case{"keepDays=30\n", 30}, Case{"keepDays=0\n", 0}, Case{"keepDays=-5\n", 90},
        Case{"keepDays=forever\n", 90}, Case{"keepDays=99999999\n", 90}}) {
    SCOPED_TRACE(c.line);
    // A file of its own per case: QSettings keeps what it read of a path for the process and
    // may miss a rewrite within the same second.
    const QString casePath = path + QString::number(++files);
    QFile file(casePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // With an empty case line the section holds no key, so the fallback of 90 is what gets
    // written.
    file.write(QByteArray("[run]\n") + c.line);
    file.close();
    {
      QSettings settings(casePath, QSettings::IniFormat);
      EXPECT_EQ(keepDaysSetting(settings), c.days);
    }
    QSettings settings(casePath, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("run/keepDays")).toInt(), c.days);
  }
}

}  // namespace
}  // namespace idr::test
