// The controls' places: at 96 dpi the design's, written down for a run at
// another dpi, which must place every control at the design's place scaled
// by dpi / 96, inside the window, overlapping nothing it did not overlap at
// 96 dpi.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "flows.h"
#include "probe.h"

namespace driver {
namespace {

// Controls of the design with a fixed size, at the design size 640 x 480.
const std::map<std::string, RECT> kDesign = {
    {"ReloadButton", {5, 8, 62, 33}},          {"LoadButton", {82, 8, 132, 33}},
    {"VerifyButton", {132, 8, 182, 33}},       {"EraseButton", {182, 8, 232, 33}},
    {"DumpButton", {338, 5, 388, 30}},         {"DisplayButton", {388, 5, 438, 30}},
    {"CRCButton", {438, 5, 488, 30}},          {"Range_Begin", {548, 12, 583, 33}},
    {"Range_End", {590, 12, 625, 33}},         {"Register_LB", {7, 56, 47, 77}},
    {"Register_FCNTL", {493, 56, 533, 77}},    {"WriteRegistersButton", {545, 40, 625, 61}},
    {"UpdateRegistersButton", {545, 64, 625, 85}}, {"Memo1", {5, 88, 625, 392}},
    {"OpenPortButton", {5, 412, 95, 432}},
    {"ClosePortButton", {104, 412, 194, 432}}, {"LoaderButton", {276, 400, 346, 425}},
    {"RunButton", {355, 400, 425, 425}},       {"SETDTRBubble", {448, 400, 465, 412}},
    {"CLRDTRBubble", {448, 416, 465, 428}},    {"ClearButton", {545, 400, 625, 425}},
};

// The controls that keep their distance to the client area's bottom edge
// (FormResize), and the terminal, which takes the rest: on a system whose
// frame and menu bar take other than 8 x 42 design pixels they move by the
// difference.
const std::set<std::string> kBottomRows = {"SETDTRBubble", "Label_DTRSET",      "LoaderButton",   "RunButton",
                                           "ClearButton",  "CLRDTRBubble",      "Label_DTRCLR",   "Label_PortSetting",
                                           "OpenPortButton", "ClosePortButton"};

using Places = std::map<std::string, RECT>;

// The frame's difference from the design's, in design pixels.
SIZE frameDelta(HWND top, int dpi) {
    RECT client;
    GetClientRect(top, &client);
    return {632 - MulDiv(client.right, 96, dpi), 438 - MulDiv(client.bottom, 96, dpi)};
}

// A place as it would be with the design's frame: the bottom rows and the
// terminal's size moved back by the frame's difference (at the dpi).
RECT designFramed(const std::string& name, RECT r, SIZE delta, int dpi) {
    const int dw = MulDiv(delta.cx, dpi, 96), dh = MulDiv(delta.cy, dpi, 96);
    if (kBottomRows.count(name)) OffsetRect(&r, 0, dh);
    if (name == "Memo1") {
        r.right += dw;
        r.bottom += dh;
    }
    return r;
}

bool isLine(const std::string& name) { return name.starts_with("Bevel"); }

Places placesOf(HWND top) {
    Places out;
    for (HWND w : children(top)) {
        const std::string name = nameOf(w);
        if (!name.empty() && IsWindowVisible(w)) out[name] = placeIn(top, w);
    }
    for (const Painted& p : paintedOf(top))
        if (p.visible) out[p.name] = p.place;
    return out;
}

std::string show(const RECT& r) {
    char s[64];
    std::snprintf(s, sizeof s, "%ld,%ld-%ld,%ld", r.left, r.top, r.right, r.bottom);
    return s;
}

bool overlap(const RECT& a, const RECT& b) {
    RECT i;
    return IntersectRect(&i, &a, &b) != FALSE;
}

RECT scaledRect(const RECT& r, int dpi) {
    return {MulDiv(r.left, dpi, 96), MulDiv(r.top, dpi, 96), MulDiv(r.right, dpi, 96), MulDiv(r.bottom, dpi, 96)};
}

bool within(long a, long b, long slack) { return std::abs(a - b) <= slack; }

}  // namespace

void recordLayout(Session& s) {
    waitForPainting(s.main);
    Places places = placesOf(s.main);
    const SIZE delta = frameDelta(s.main, 96);
    std::printf("  the frame differs from the design's by %ld x %ld\n", delta.cx, delta.cy);
    for (auto& [name, r] : places) r = designFramed(name, r, delta, 96);
    for (const auto& [name, design] : kDesign) {
        const auto at = places.find(name);
        check(at != places.end() && EqualRect(&at->second, &design), name + " at its design place " + show(design) +
                                                                         (at == places.end() ? "" : ": " + show(at->second)));
    }
    std::ofstream out(s.files.layout);
    for (const auto& [name, r] : places) out << name << ' ' << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
    check(static_cast<bool>(out), "the places written to " + s.files.layout);
}

void checkScaledLayout(Session& s, int dpi) {
    waitForPainting(s.main);
    RECT outer;
    GetWindowRect(s.main, &outer);
    check(outer.right - outer.left == MulDiv(640, dpi, 96) && outer.bottom - outer.top == MulDiv(480, dpi, 96),
          "the window " + std::to_string(MulDiv(640, dpi, 96)) + " x " + std::to_string(MulDiv(480, dpi, 96)) +
              " at " + std::to_string(dpi) + " dpi: " + std::to_string(outer.right - outer.left) + " x " +
              std::to_string(outer.bottom - outer.top));
    Places at96;
    std::ifstream in(s.files.layout);
    std::string name;
    RECT r;
    while (in >> name >> r.left >> r.top >> r.right >> r.bottom) at96[name] = r;
    check(!at96.empty(), "the places at 96 dpi read from " + s.files.layout);

    const Places shown = placesOf(s.main);
    const SIZE delta = frameDelta(s.main, dpi);
    Places places;
    for (const auto& [name, r] : shown) places[name] = designFramed(name, r, delta, dpi);
    RECT client;
    GetClientRect(s.main, &client);
    int wrong = 0;
    auto fault = [&](const std::string& what) {
        std::printf("  FAULT: %s\n", what.c_str());
        ++wrong;
    };
    for (const auto& [control, place] : places) {
        const auto ref = at96.find(control);
        if (ref == at96.end()) {
            fault(control + " is not shown at 96 dpi");
            continue;
        }
        const RECT want = scaledRect(ref->second, dpi);
        // Fixed sizes scale exactly; a label sized to its caption may differ
        // by what the font's hinting gives at that size.
        const bool fixed = kDesign.count(control) != 0;
        const long slackW = fixed ? 2 : std::max(2L, (want.right - want.left) / 8);
        const long slackH = fixed ? 2 : std::max(2L, (want.bottom - want.top) / 8);
        if (!within(place.left, want.left, 2) || !within(place.top, want.top, 2) ||
            !within(place.right - place.left, want.right - want.left, slackW) ||
            !within(place.bottom - place.top, want.bottom - want.top, slackH))
            fault(control + " at " + show(place) + ", not " + show(want));
        const RECT& onScreen = shown.at(control);
        RECT inside;
        IntersectRect(&inside, &onScreen, &client);
        if (!EqualRect(&inside, &onScreen)) fault(control + " at " + show(onScreen) + " is cut off by the window");
    }
    for (auto a = places.begin(); a != places.end(); ++a)
        for (auto b = std::next(a); b != places.end(); ++b) {
            if (isLine(a->first) || isLine(b->first) || !at96.count(a->first) || !at96.count(b->first)) continue;
            const RECT& ra = shown.at(a->first);
            const RECT& rb = shown.at(b->first);
            if (overlap(ra, rb) && !overlap(at96[a->first], at96[b->first]))
                fault(a->first + " " + show(ra) + " overlaps " + b->first + " " + show(rb));
        }
    check(wrong == 0, std::to_string(places.size()) + " controls placed at " + std::to_string(dpi) +
                          " / 96 of their places, inside the window, overlapping nothing new");
}

void screenshot(Session& s) {
    waitForPainting(s.main);
    saveBmp(grab(s.main), s.files.screenshot);
    std::printf("  ok: the window saved as %s\n", s.files.screenshot.c_str());
}

}  // namespace driver
