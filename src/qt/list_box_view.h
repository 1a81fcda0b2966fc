// The view of a ListBox model: a list widget whose rows are the model's
// items; the row the operator clicks or moves to becomes the model's
// selection, and its onChange runs.
#pragma once

#include <QListWidget>

#include "qt/core.h"

namespace qs::qt {

QListWidget* makeListBox(ListBox& model, QWidget* parent);

}  // namespace qs::qt
