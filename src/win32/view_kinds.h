// The view of a control by its kind: the one place that knows which view
// class shows which model class, for windows that list their controls.
#pragma once

#include "win32/container.h"

namespace qs::win32 {

void addView(Container& window, Control& model);

}  // namespace qs::win32
