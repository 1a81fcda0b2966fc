#include "win32/painted_views.h"

#include <algorithm>

#include "win32/container.h"
#include "win32/look.h"

namespace qs::win32 {
namespace {

// The size of a single line of text in a font, measured without a window
// (a window's DC costs a trip to the server under Wine).
SIZE textSize(HFONT font, const std::wstring& text) {
    static HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    return {r.right, r.bottom};
}

}  // namespace

PaintedView::PaintedView(Control& model, Container& parent)
    : parent_(parent), model_(model), toolId_(static_cast<UINT_PTR>(parent.nextChildId())) {}

void PaintedView::bind() {
    // Made before the window's first painting, which draws it.
    place_ = placement();
    followHint();
    model_.observe([this](Property p) { follow(p); });
}

void PaintedView::follow(Property p) {
    switch (p) {
        case Property::Caption:
        case Property::Font:
        case Property::Bounds:
            invalidate();
            place_ = placement();
            invalidate();
            followHint();
            break;
        case Property::Visible:
            invalidate();
            followHint();
            break;
        case Property::Hint:
            followHint();
            break;
        case Property::Enabled:
        case Property::Colour:
            invalidate();
            break;
        case Property::Repaint:
            RedrawWindow(parent_.hwnd(), &place_, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            break;
        default:
            break;
    }
}

bool PaintedView::press(bool) { return true; }

RECT PaintedView::placement() const { return scaledRect(model_.bounds(), parent_.dpi()); }

void PaintedView::invalidate() const {
    if (IsWindowVisible(parent_.hwnd())) InvalidateRect(parent_.hwnd(), &place_, TRUE);
}

void PaintedView::followHint() {
    parent_.setHint(0, toolId_, place_, model_.visible() && model_.showHint() ? model_.hint() : std::string());
}

// ---- LabelView ----

bool LabelView::press(bool doubleClick) {
    if (!model().enabled()) return true;
    const auto& handler = doubleClick ? model().onDblClick : model().onClick;
    if (handler) handler();
    return true;
}

// Labels size themselves to their caption as the original platform's did:
// a width or height of 0 takes the text's, and a longer caption ("External",
// a long port name) grows the label instead of being cut. The text is
// measured in the design's font at 96 dpi and scaled, so that a label keeps
// its proportions to its neighbours at every dpi: a font scaled to a whole
// pixel can be a pixel taller than the design's times the scale, which would
// push the label into the field below it ("Begin" onto its edit).
RECT LabelView::placement() const {
    RECT r = PaintedView::placement();
    const std::wstring caption = wide(model().caption().empty() ? std::string(" ") : model().caption());
    const SIZE text = textSize(fontFor(model().font(), 96), caption);
    const int dpi = parent_.dpi();
    r.right = std::max(r.right, r.left + scaled(text.cx, dpi));
    r.bottom = std::max(r.bottom, r.top + scaled(text.cy, dpi));
    return r;
}

void LabelView::paint(HDC dc, const RECT& r) const {
    if (hasOwnColour(model())) FillRect(dc, &r, solidBrush(colourRef(model().colour())));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, model().enabled() ? colourRef(model().font().colour) : GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, fontFor(model().font(), parent_.dpi()));
    const std::wstring caption = wide(model().caption());
    RECT area = r;
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &area,
              DT_SINGLELINE | DT_NOPREFIX | (label_.centred ? DT_CENTER : DT_LEFT));
    SelectObject(dc, old);
}

// ---- ShapeView ----

// A circle as wide as the shorter side, centred.
void ShapeView::paint(HDC dc, const RECT& r) const {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int d = std::min(w, h);
    const int left = (w - d) / 2, top = (h - d) / 2;
    HGDIOBJ oldBrush = SelectObject(dc, solidBrush(colourRef(model().colour())));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, left, top, left + d, top + d);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// ---- BevelView ----

// Lowered: a shadow line with a light line beside it.
void BevelView::paint(HDC dc, const RECT& r) const {
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    const int right = r.right - 1, bottom = r.bottom - 1;
    auto line = [dc](HPEN pen, int x0, int y0, int x1, int y1) {
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SelectObject(dc, old);
    };
    switch (bevel_.shape) {
        case Bevel::Shape::RightLine:
            line(shadow, right - 1, 0, right - 1, bottom + 1);
            line(light, right, 0, right, bottom + 1);
            break;
        case Bevel::Shape::BottomLine:
            line(shadow, 0, bottom - 1, right + 1, bottom - 1);
            line(light, 0, bottom, right + 1, bottom);
            break;
        case Bevel::Shape::Frame: {
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            HGDIOBJ oldPen = SelectObject(dc, shadow);
            Rectangle(dc, 0, 0, right, bottom);
            SelectObject(dc, light);
            Rectangle(dc, 1, 1, right + 1, bottom + 1);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            break;
        }
    }
    DeleteObject(shadow);
    DeleteObject(light);
}

}  // namespace qs::win32
