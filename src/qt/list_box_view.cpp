/*
 * Fills a list widget from its model and reports the operator's choice back. Model changes are
 * shown with the widget's signals blocked, so only a row change from the widget's side reaches
 * onChange.
 */
#include "qt/list_box_view.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "qt/control_views.h"
#include "qt/look.h"

namespace qs::qt {

QListWidget* makeListBox(ListBox& model, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromStdString(model.name()));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto showSelection = [&model, list] {
        QSignalBlocker block(list);
        list->setCurrentRow(model.itemIndex());
        // An index of -1 means no selection, so any highlight left is removed too.
        if (model.itemIndex() < 0) list->clearSelection();
    };
    bindControl(model, list, [&model, list, showSelection](Property p) {
        if (p == Property::Items) {
            // Clearing and refilling can move the current row, which would otherwise overwrite the
            // model's selection.
            QSignalBlocker block(list);
            list->clear();
            for (const std::string& item : model.items()) list->addItem(fromLatin1(item));
            showSelection();
        }
        if (p == Property::Selection) showSelection();
    });
    QObject::connect(list, &QListWidget::currentRowChanged, list, [&model, showSelection](int row) {
        // The model is updated before onChange runs, so the handler reads the new index.
        if (row != model.itemIndex()) {
            model.setItemIndex(row);
            if (model.onChange) model.onChange();
        }
        showSelection();  // the handler may have chosen otherwise
    });
    return list;
}

}  // namespace qs::qt
