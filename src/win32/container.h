// A window that holds control views: the main window or a dialog. It makes
// its Win32 window of a class of its own, knows its dpi, its background
// and its controls' hints, and gives every child its messages:
// the notifications a child sends its parent (WM_COMMAND, WM_NOTIFY,
// WM_CTLCOLOR...) go to the child's view. It paints the painted views on
// its background and gives them the presses of the mouse on their places.
//
// Views live as long as their container, and containers as long as the
// models: the process ends without tearing the window down.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "win32/control_views.h"
#include "win32/look.h"
#include "win32/painted_views.h"

namespace qs::win32 {

class Container {
public:
    Container();
    virtual ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    HWND hwnd() const { return hwnd_; }
    int dpi() const { return dpi_; }
    HBRUSH background() const { return solidBrush(background_); }
    void setBackground(COLORREF c);
    // Makes `text` the hint of a tool, none when empty: a child window
    // (TTF_IDISHWND, `id` its handle) or a place of this window.
    void setHint(UINT flags, UINT_PTR id, const RECT& place, const std::string& text);
    int nextChildId() { return nextChildId_++; }

    // Builds the view of `model` in this window. A hidden control's window
    // is made when the control is first shown: the terminal's tool rows are
    // hidden for most users, and every window made costs the start under
    // Wine.
    template <typename View, typename Model>
    void add(Model& model) {
        if constexpr (std::is_base_of_v<PaintedView, View>) {
            painted_.push_back(std::make_unique<View>(model, *this));
            painted_.back()->bind();
        } else if (model.visible()) {
            make<View>(model);
        } else {
            model.observe([this, &model, made = false](Property p) mutable {
                if (made || p != Property::Visible || !model.visible()) return;
                made = true;
                make<View>(model);
            });
        }
    }
    // The view of a control with a window of its own; none while it has
    // not been shown.
    ControlView* viewFor(const Control& c) const;

protected:
    void create(const wchar_t* className, DWORD style, DWORD exStyle, const RECT& outer, HWND owner, HMENU menu,
                const std::string& title);
    // A message of the window: the children's notifications, the
    // background, the dpi; then DefWindowProc.
    virtual LRESULT message(UINT msg, WPARAM wp, LPARAM lp);
    // The dpi of the window changed: every view is placed and lettered anew.
    void setDpi(int dpi);

private:
    template <typename View, typename Model>
    void make(Model& model) {
        views_.push_back(std::make_unique<View>(model, *this));
        views_.back()->bind();
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    bool childMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    struct Hint {
        UINT flags;
        RECT place;
        std::wstring text;
    };
    void makeTooltip();
    void addTool(UINT_PTR id, Hint& hint);
    void paintViews(HDC dc, const RECT& area) const;
    PaintedView* paintedAt(POINT client) const;
    bool answerPaintedQuery(std::size_t index, HWND reply) const;

    HWND hwnd_ = nullptr;
    HWND tooltip_ = nullptr;
    std::map<UINT_PTR, Hint> hints_;  // by tool
    int dpi_ = 96;
    COLORREF background_;
    int nextChildId_ = 100;  // clear of IDOK and IDCANCEL
    std::vector<std::unique_ptr<ControlView>> views_;
    std::vector<std::unique_ptr<PaintedView>> painted_;  // in the order they lie, the lowest first
};

}  // namespace qs::win32
