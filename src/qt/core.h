// The core's headers as the view reads them. Qt defines `emit` as an empty
// macro, and core classes have members of that name (Memo's edit reports),
// so the headers are read with the macro lifted. Include this rather than
// the core headers themselves wherever Qt headers may come first.
#pragma once

#pragma push_macro("emit")
#undef emit
#include "app/form1.h"
#include "app/main_controls.h"
#include "platform/controls.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "serial/port_dialogs.h"
#pragma pop_macro("emit")
