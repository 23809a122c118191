#pragma once

#include <map>

#include "workflow/card_engines.h"
#include "workflow/workflows.h"

class QSettings;

namespace idr {

class KeyStore;

// What the window uses beyond its own controls: where it keeps its settings and the keys, and
// the card-reading engines. The program gives the system's; the tests give fakes or nothing.
struct WindowServices {
  KeyStore* keyStore = nullptr;   // none: "记住密钥" is unavailable
  QSettings* settings = nullptr;  // none: nothing is kept between starts
  // The reader of each engine installed here; the box shows the others without offering them.
  std::map<CardEngine, CardReaderFactory> engines = {{CardEngine::cloud, makeCardReader}};
};

}  // namespace idr
