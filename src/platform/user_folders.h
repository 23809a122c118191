#pragma once

#include "text/text.h"

namespace idr {

// Where the program keeps what belongs to the user rather than to one picture folder: the run
// journals, the kept originals and (when the program's own folder is not writable) the copies.
// $XDG_DATA_HOME/idcard-renamer, else ~/.local/share/idcard-renamer (on Windows
// %LOCALAPPDATA%\idcard-renamer). Empty when neither is known.
Text userDataFolder();

// Where the settings file lives: $XDG_CONFIG_HOME/idcard-renamer, else
// ~/.config/idcard-renamer (on Windows %APPDATA%\idcard-renamer). Empty when neither is known.
Text userSettingsFolder();

}  // namespace idr
