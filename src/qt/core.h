// The core's headers that the view mirrors.
#pragma once

#include "app/form1.h"
#include "platform/controls.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "serial/port_dialogs.h"
#include "window/main_controls.h"
