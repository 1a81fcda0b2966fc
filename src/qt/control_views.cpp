/*
 * Builds Qt widgets on top of toolkit-independent control models and keeps the two in step.
 * bindControl first copies the model's state into the widget, then observes the model, so later
 * changes pass through applyCommon and on to the widget's own hook. In the other direction, mouse,
 * key and selection events set model values or call the model's handlers. The models are held by
 * reference and must outlive the widgets that use them.
 */
#include "qt/control_views.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "qt/keys.h"
#include "qt/look.h"

namespace qs::qt {
namespace {

// Starts from the widget's present palette and replaces just the text roles, so a background set
// by applyBase survives a font change.
void applyFont(const Control& model, QWidget* w) {
    w->setFont(qtFont(model.font()));
    // The text colour of every kind; a disabled control keeps the style's
    // grey, as on the original platform.
    QPalette pal = w->palette();
    const QColor c = qtColour(model.font().colour);
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) pal.setColor(group, role, c);
    w->setPalette(pal);
}

// Handles the properties that work alike on any widget. Caption, Colour, Checked, Items and
// Selection fall through to default and are left to the hook given to bindControl.
void applyCommon(const Control& model, QWidget* w, Property p) {
    switch (p) {
        case Property::Enabled:
            w->setEnabled(model.enabled());
            break;
        case Property::Visible:
            w->setVisible(model.visible());
            break;
        case Property::Font:
            applyFont(model, w);
            break;
        case Property::Hint:
            w->setToolTip(model.showHint() ? fromLatin1(model.hint()) : QString());
            break;
        case Property::Bounds: {
            const Bounds& b = model.bounds();
            w->setGeometry(b.left, b.top, b.width, b.height);
            break;
        }
        case Property::Cursor:
            if (model.cursor() == Cursor::Hourglass)
                w->setCursor(Qt::WaitCursor);
            else
                w->unsetCursor();
            break;
        case Property::Focus:
            if (w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
            break;
        case Property::Repaint:
            // repaint() draws at once, where update() would wait for the event loop; the change
            // therefore shows even while the caller keeps this thread busy.
            w->repaint();
            break;
        default:
            break;
    }
}

// The state copied when a control is bound. Focus and Repaint are missing because they are
// requests, not state: including Focus would make each newly bound control grab the keyboard.
// Items comes before Selection so that an index has its entries to point to.
constexpr Property kAllProperties[] = {Property::Caption, Property::Enabled, Property::Visible,  Property::Font,
                                       Property::Hint,    Property::Bounds,  Property::Colour,   Property::Cursor,
                                       Property::Checked, Property::Items,   Property::Selection};

// A background in the model's colour, where it is not the style's own.
void applyBase(const Control& model, QWidget* w) {
    QPalette pal = w->palette();
    // The default is taken from the application's palette, not the widget's, because the widget's
    // Base may still hold a colour set by an earlier call.
    const QColor base = model.colour().system == Colour::System::ButtonFace
                            ? QApplication::palette(w).color(QPalette::Base)
                            : qtColour(model.colour());
    pal.setColor(QPalette::Base, base);
    w->setPalette(pal);
}

}  // namespace

// The hook runs after applyCommon for the same property and so can refine its result: LabelView
// relies on this to enlarge the geometry that Bounds has just set. The hook is also called during
// this function, so whatever it captures must be ready before binding.
void bindControl(Control& model, QWidget* widget, PropertyHook hook) {
    for (Property p : kAllProperties) {
        applyCommon(model, widget, p);
        if (hook) hook(p);
    }
    // The observer stays with the model and can be called after the widget is gone. QPointer turns
    // null when the widget is destroyed, which makes such a call do nothing.
    QPointer<QWidget> guard(widget);
    model.observe([&model, guard, hook](Property p) {
        if (!guard) return;
        applyCommon(model, guard, p);
        if (hook) hook(p);
    });
}

QPushButton* makeButton(Button& model, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromStdString(model.name()));
    // In a dialog, Qt makes push buttons auto-default, and Enter could then press whichever one
    // has the focus.
    b->setAutoDefault(false);
    bindControl(model, b, [&model, b](Property p) {
        if (p == Property::Caption) b->setText(fromLatin1(model.caption()));
    });
    // onClick is looked up at each click, so a handler assigned or replaced after the button was
    // made still takes effect.
    QObject::connect(b, &QPushButton::clicked, b, [&model] {
        if (model.onClick) model.onClick();
    });
    return b;
}

// ---- LabelView ----

LabelView::LabelView(Label& model, QWidget* parent) : QLabel(parent), model_(model) {
    setObjectName(QString::fromStdString(model.name()));
    setMargin(0);
    setAlignment((model.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    bindControl(model, this, [this](Property p) {
        if (p == Property::Caption) setText(fromLatin1(model_.caption()));
        if (p == Property::Caption || p == Property::Font || p == Property::Bounds) fitToCaption();
        if (p == Property::Colour) {
            // A label shows the window behind it unless the core gives it a
            // colour of its own.
            const bool own = model_.colour().system != Colour::System::ButtonFace;
            // Turning the fill off is enough to return to the window's background; the Window
            // colour left in the palette is then not painted.
            setAutoFillBackground(own);
            if (own) {
                QPalette pal = palette();
                pal.setColor(QPalette::Window, qtColour(model_.colour()));
                setPalette(pal);
            }
        }
    });
}

// Labels size themselves to their caption like the original platform's: a
// width or height of 0 takes the text's, and a longer caption ("External",
// a long port name) grows the label instead of being cut.
void LabelView::fitToCaption() {
    // Starts from the model's bounds, not the current geometry, so a label that grew for a long
    // caption shrinks again for a short one. With bounds 100 wide, a caption needing 130 gives
    // 130, and one needing 40 gives 100.
    const Bounds& b = model_.bounds();
    const QSize need = sizeHint();
    setGeometry(b.left, b.top, std::max(b.width, need.width()), std::max(b.height, need.height()));
}

void LabelView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
    QLabel::mousePressEvent(e);
}

void LabelView::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs press and release of the left button on the label; dragging off before the
    // release cancels it. pressed_ is cleared before the handler runs, so events arriving while
    // the handler is busy don't find a stale press.
    const bool click = e->button() == Qt::LeftButton && pressed_ && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton) pressed_ = false;
    if (click && model_.onClick) model_.onClick();
    QLabel::mouseReleaseEvent(e);
}

// The second press of a double click comes here instead of to
// mousePressEvent; its release then clicks nothing, so a double click gives
// one click (the first release) and one double click.
void LabelView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        pressed_ = false;
        if (model_.onDblClick) model_.onDblClick();
        return;
    }
    QLabel::mouseDoubleClickEvent(e);
}

// ---- EditView ----

EditView::EditView(Edit& model, QWidget* parent) : QLineEdit(parent), model_(model) {
    setObjectName(QString::fromStdString(model.name()));
    // A maxLength of 0 leaves Qt's own limit in place; passing it on would make the edit refuse
    // all text.
    if (model.maxLength > 0) setMaxLength(static_cast<int>(model.maxLength));
    bindControl(model, this, [this](Property p) {
        if (p == Property::Caption) {
            const QString text = fromLatin1(model_.text());
            // setText moves the cursor to the end and drops selection and undo history. Skipping
            // equal text keeps typing in the middle of the line undisturbed when the model reports
            // back the text it was just given.
            if (this->text() != text) setText(text);
        }
        if (p == Property::Colour) applyBase(model_, this);
    });
    // textEdited, unlike textChanged, isn't emitted for setText, so a caption coming from the
    // model isn't sent back to it.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setText(latin1(text)); });
}

// Up and Down go to onUpDown as -1 and 1 when it is set. Other keys that yield bytes are offered
// to onKeyPress one byte at a time, and the handler may keep, replace or swallow each. Keys
// without bytes, or an edit without a handler, get Qt's normal treatment.
void EditView::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && model_.onUpDown) {
        model_.onUpDown(e->key() == Qt::Key_Up ? -1 : 1);
        e->accept();
        return;
    }
    const std::string bytes = typedBytes(*e, false);
    if (bytes.empty() || !model_.onKeyPress) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    for (char original : bytes) {
        char key = original;
        model_.onKeyPress(key);
        if (key == 0) continue;  // swallowed
        // Only a single unchanged byte can be handed back as the event itself. With several bytes
        // that would type the whole event again for each of them, so they are inserted one by one
        // below.
        if (key == original && bytes.size() == 1) {
            QLineEdit::keyPressEvent(e);  // unchanged: the edit's own handling (Backspace...)
            return;
        }
        // The handler replaced the character: type that one instead.
        if (static_cast<unsigned char>(key) >= 0x20) {
            // The cast keeps bytes from 0x80 up positive, so 0xE9 becomes the Latin-1 character
            // U+00E9 instead of a sign-extended value. A replacement below 0x20 is dropped, as a
            // control character can't be typed as text.
            insert(QString(QChar(static_cast<unsigned char>(key))));
            model_.setText(latin1(text()));
        }
    }
    e->accept();
}

// ---- ComboView ----

QComboBox* makeComboBox(ComboBox& model, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromStdString(model.name()));
    box->setMaxVisibleItems(12);
    // Shows the model's index without the box emitting signals for it; an index of -1 leaves the
    // box with nothing selected.
    auto showSelection = [&model, box] {
        QSignalBlocker block(box);
        box->setCurrentIndex(model.itemIndex());
    };
    bindControl(model, box, [&model, box, showSelection](Property p) {
        if (p == Property::Items) {
            QSignalBlocker block(box);
            box->clear();
            for (const std::string& item : model.items()) box->addItem(fromLatin1(item));
            // Qt selects the first entry by itself when items are added to an empty box, so the
            // model's index has to be put back after a refill.
            showSelection();
        }
        if (p == Property::Selection) showSelection();
    });
    QObject::connect(box, &QComboBox::activated, box, [&model, showSelection](int index) {
        // activated also fires when the user picks the entry already chosen; onChange is called
        // only for a different one. The model is updated first, so the handler reads the new
        // index.
        if (index != model.itemIndex()) {
            model.setItemIndex(index);
            if (model.onChange) model.onChange();
        }
        showSelection();  // the handler may have chosen otherwise
    });
    return box;
}

// ---- ShapeView ----

ShapeView::ShapeView(Shape& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QString::fromStdString(model.name()));
    bindControl(model, this, [this](Property p) {
        if (p == Property::Colour) update();
    });
}

// A circle as wide as the shorter side, centred, black outline.
void ShapeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel is kept back for the outline, and the 0.5 puts the pen on pixel centres so that
    // antialiasing doesn't smear it over two. For 21 x 15, d is 14 and the circle starts at (3.5,
    // 0.5); with its pen it spans x 3 to 18 and y 0 to 15.
    const int d = std::min(width(), height()) - 1;
    const QRectF circle((width() - 1 - d) / 2.0 + 0.5, (height() - 1 - d) / 2.0 + 0.5, d, d);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(qtColour(model_.colour()));
    painter.drawEllipse(circle);
}

// ---- BevelView ----

BevelView::BevelView(Bevel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QString::fromStdString(model.name()));
    // A bevel is decoration that may lie over other controls, so mouse events pass through it to
    // what is beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    bindControl(model, this);
}

// Lowered: a shadow line with a light line beside it.
void BevelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    // The last column and row inside the widget: 9 for a width of 10.
    const int r = width() - 1, b = height() - 1;
    switch (model_.shape) {
        case Bevel::Shape::RightLine:
            painter.setPen(shadow);
            painter.drawLine(r - 1, 0, r - 1, b);
            painter.setPen(light);
            painter.drawLine(r, 0, r, b);
            break;
        case Bevel::Shape::BottomLine:
            painter.setPen(shadow);
            painter.drawLine(0, b - 1, r, b - 1);
            painter.setPen(light);
            painter.drawLine(0, b, r, b);
            break;
        case Bevel::Shape::Frame:
            painter.setPen(shadow);
            // drawRect's outline reaches x + width, so r - 1 leaves room for the light rectangle
            // one pixel further right and down. With r = 9, the shadow's sides are at columns 0
            // and 8 and the light's at 1 and 9.
            painter.drawRect(0, 0, r - 1, b - 1);
            painter.setPen(light);
            painter.drawRect(1, 1, r - 1, b - 1);
            break;
    }
}

}  // namespace qs::qt
