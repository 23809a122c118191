#pragma once

#include <optional>

#include <QString>

#include "workflow/card_engines.h"
#include "workflow/run_options.h"

class QSettings;

namespace idr {

// The window's settings that are kept between starts. The keys are never among them: they go to
// the system keyring or nowhere.
struct WindowSettings {
  QString folder;        // the folder last listed; empty: none yet
  QString rosterFolder;  // the folder a roster was last saved in; empty: none yet
  QString suffix;        // one of defaults::kPictureSuffixes, e.g. ".jpg"; empty: the first
  QString idKeyword;
  QString portraitKeyword;
  QString separator;
  NameOrder order = NameOrder::numberFirst;
  std::optional<CardEngine> engine;  // none yet: chosen from whether keys are stored
  int queriesPerSecond = 0;          // 0: the service's own limit is left to the engine
};

// Reads what a previous start left; anything missing or out of range gives `defaults`' value
// (the settings file is the user's and may hold anything).
WindowSettings loadWindowSettings(QSettings& settings, const WindowSettings& defaults);
void saveWindowSettings(QSettings& settings, const WindowSettings& values);

// How many days run journals and the originals they keep stay ("run/keepDays", 0: for ever);
// not a control of the window, only a line of its settings file. A file without a usable value
// gets the default, written there so the setting can be found.
int keepDaysSetting(QSettings& settings);

}  // namespace idr
