// The core's headers that the view mirrors, and the Windows API it mirrors
// them with.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "app/form1.h"
#include "platform/controls.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "serial/port_dialogs.h"
#include "window/main_controls.h"
