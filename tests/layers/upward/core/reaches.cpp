// The core is plain C++: it takes nothing from the Qt layers.
  #  include "appearance/qt_theme.h"
#include "core/json/value.h"
