#include "terminal/terminal.h"

#include <algorithm>
#include <cstring>

#include "window/busy_state.h"

namespace qs {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// A HEX or MIXED line is broken once the column counter passes this.
constexpr std::size_t kLineWidth = 80;
// Most characters one byte can become: "[", two digits, "]", CR LF.
constexpr std::size_t kMaxCharsPerByte = 6;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;
constexpr const char* kLogWriteFailed = "Failed to write to the log file.\r\nCancelling log...";
constexpr std::string_view kLineEnd = "\r\n";

// The shown part of a chunk: everything before its first zero byte.
std::string_view textOf(std::string_view chunk) {
    const void* zero = std::memchr(chunk.data(), 0, chunk.size());
    if (!zero) return chunk;
    return chunk.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - chunk.data()));
}

// Each backspace takes back the last character kept so far and vanishes.
void removeBackspaces(std::string& t) {
    std::size_t kept = t.find(static_cast<char>(kBackspace));
    if (kept == std::string::npos) return;
    for (std::size_t i = kept; i < t.size(); ++i) {
        const char ch = t[i];
        if (ch == static_cast<char>(kBackspace)) {
            if (kept > 0) --kept;
        } else {
            t[kept++] = ch;
        }
    }
    t.resize(kept);
}

// Writes the separator after a hex byte and advances the column counter.
inline char* endHexByte(char* dst, std::uint8_t b, std::size_t& column) {
    ++column;
    if (b == kLineFeed || column > kLineWidth) {
        *dst++ = '\r';
        *dst++ = '\n';
        column = 0;
    } else {
        *dst++ = ' ';
        ++column;
    }
    return dst;
}

// out := t in HEX or MIXED form (t unchanged in ASCII). out must not share
// storage with t. The first oldLength characters are the line already shown
// and stay as they are, one column each.
void transformInto(std::string& out, std::string_view t, std::size_t oldLength, PrintingMode mode) {
    if (mode == PrintingMode::Ascii) {
        out.assign(t);
        return;
    }
    const std::size_t n = t.size();
    const std::size_t kept = std::min(oldLength, n);
    out.resize(kept + (n - kept) * kMaxCharsPerByte);
    char* const begin = out.data();
    char* dst = begin;
    std::memcpy(dst, t.data(), kept);
    dst += kept;
    std::size_t column = kept;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(t.data());
    if (mode == PrintingMode::Hex) {
        for (std::size_t k = kept; k < n; ++k) {
            const std::uint8_t b = bytes[k];
            ++column;
            *dst++ = kHexDigits[b >> 4];
            *dst++ = kHexDigits[b & 0x0F];
            dst = endHexByte(dst, b, column);
        }
    } else {
        for (std::size_t k = kept; k < n; ++k) {
            const std::uint8_t b = bytes[k];
            ++column;
            if (b >= kFirstPrintable && b <= kLastPrintable) {
                *dst++ = static_cast<char>(b);
                continue;
            }
            *dst++ = '[';
            *dst++ = kHexDigits[b >> 4];
            *dst++ = kHexDigits[b & 0x0F];
            *dst++ = ']';
            dst = endHexByte(dst, b, column);
        }
    }
    out.resize(static_cast<std::size_t>(dst - begin));
}

}  // namespace

Terminal::Terminal(MainControls& ui, AppState& state, MainThread& main, Shell& shell, ChunkRouter& router)
    : ui_(ui), state_(state), main_(main), shell_(shell), router_(router) {}

Terminal::~Terminal() {
    if (logFile_) std::fclose(logFile_);
}

// ---------------------------------------------------------------- routing

void Terminal::ReceiveRouter(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return;
    const bool onMain = main_.isMainThread();
    // Text handed over earlier was produced earlier: show it first.
    if (onMain) main_.runPending();

    // Read only when stamping: the plain path stays as fast as it was.
    std::optional<Moment> at;
    if (timestamps_.load(std::memory_order_relaxed)) at = clock_.load()->now();

    bool forDisplay = false;
    bool showHere = false;
    router_.route(bytes, n, [&] {
        forDisplay = true;
        const std::string_view text = textOf({reinterpret_cast<const char*>(bytes), n});
        // Queued under RouterLock so that the main thread shows chunks in
        // the order they were routed. On the main thread the chunk is shown
        // in place unless earlier terminal work still waits in the queue.
        if (onMain && pendingHandOvers_.load() == 0) {
            showHere = true;
        } else if (at) {
            // Each stamped chunk keeps its own moment.
            handOver([this, copy = std::string(text), at] { showReceived(copy, at); });
        } else {
            handOverReceived(text);
        }
    });
    if (showHere) {
        showReceived({reinterpret_cast<const char*>(bytes), n}, at);
    } else if (forDisplay && onMain) {
        main_.runPending();
    }
}

// ---------------------------------------------------------------- display

void Terminal::handOver(std::function<void()> fn) {
    // Text received after this operation must be shown after it.
    std::lock_guard lock(receivedMutex_);
    openReceived_.reset();
    post(std::move(fn));
}

void Terminal::post(std::function<void()> fn) {
    ++pendingHandOvers_;
    main_.postToMain([this, fn = std::move(fn)] {
        --pendingHandOvers_;
        fn();
    });
}

void Terminal::handOverReceived(std::string_view text) {
    std::lock_guard lock(receivedMutex_);
    if (openReceived_) {
        openReceived_->append(text);
        return;
    }
    auto batch = std::make_shared<std::string>(text);
    openReceived_ = batch;
    post([this, batch] {
        {
            // Closed before it is shown: later text makes a new batch.
            std::lock_guard closing(receivedMutex_);
            if (openReceived_ == batch) openReceived_.reset();
        }
        showReceived(*batch, std::nullopt);
    });
}

void Terminal::showReceived(std::string_view chunk, const std::optional<Moment>& at) {
    const std::string_view text = textOf(chunk);
    bool logFailed = false;
    {
        std::lock_guard lock(state_.TerminalLock);
        const std::string_view line = receivedLine();
        const std::size_t shownBefore = line.size();
        // A stamp is kept out of the backspaces' and the HEX layout's reach.
        const std::size_t prefix = at ? Timestamper::prefixLength(line) : 0;
        const std::string_view old = line.substr(prefix);
        const std::size_t oldLength = old.size();
        lineBuffer_.assign(old);
        lineBuffer_.append(text);
        if (parseBackspaces_) removeBackspaces(lineBuffer_);
        const std::string* shown = &lineBuffer_;
        if (printingMode_ != PrintingMode::Ascii) {
            transformInto(transformed_, lineBuffer_, oldLength, printingMode_);
            shown = &transformed_;
        }
        if (at) {
            stamper_.stamp(stamped_, line.substr(0, prefix), *shown, oldLength, line.empty(),
                           printingMode_ == PrintingMode::Ascii, *at);
            shown = &stamped_;
        }
        putReceived(*shown);

        if (logFile_ && shown->size() > shownBefore) {
            const std::size_t added = shown->size() - shownBefore;
            if (std::fwrite(shown->data() + shownBefore, 1, added, logFile_) != added || std::fflush(logFile_) != 0) {
                Stoplogging1Click();
                logFailed = true;
            }
        }
        countDisplayedLocked(
            static_cast<int>(static_cast<long long>(shown->size()) - static_cast<long long>(shownBefore)));
        if (autoScroll_) ui_.Memo1.caretToEnd();
    }
    // A modal box is never shown while the terminal is locked.
    if (logFailed) shell_.messageBox(BoxKind::Warning, kLogWriteFailed);
}

std::string_view Terminal::receivedLine() const {
    const Memo& memo = ui_.Memo1;
    if (held_) {
        if (!held_->receivedLineOpen) return {};
        const std::size_t start = memo.lastLinesStart(2);
        return std::string_view(memo.text()).substr(start, memo.lastLineStart() - kLineEnd.size() - start);
    }
    if (lastLine_ == LastLine::Verdict) return {};
    return memo.lastLine();
}

void Terminal::putReceived(const std::string& shown) {
    Memo& memo = ui_.Memo1;
    if (held_) {
        // The progress line stays last and alone: an unfinished received
        // line gets a line end of its own before it.
        const bool open = !shown.empty() && !shown.ends_with(kLineEnd);
        spliced_.assign(shown);
        if (open) spliced_.append(kLineEnd);
        spliced_.append(held_->line);
        memo.replaceLastLines(held_->receivedLineOpen ? 2 : 1, spliced_);
        held_->receivedLineOpen = open;
        return;
    }
    if (lastLine_ == LastLine::Verdict && !memo.lastLine().empty()) {
        if (shown.empty()) return;  // nothing yet to start the new line with
        spliced_.assign(kLineEnd).append(shown);
        memo.append(spliced_);
    } else {
        memo.replaceLastLine(shown);
    }
    lastLine_ = LastLine::Received;
}

void Terminal::countDisplayedLocked(int n) {
    displayedCount_ += n;
    if (displayedCount_ > kTrimThreshold) {
        ui_.Memo1.cutFront(static_cast<std::size_t>(kTrimAmount));
        displayedCount_ -= kTrimAmount;
        // The text holds more than the cut but for a received line longer
        // than what is left; a cut that reached the held line lets it go.
        if (held_ && ui_.Memo1.lastLine() != held_->line) {
            held_.reset();
            lastLine_ = LastLine::Message;
        } else if (held_ && ui_.Memo1.lastLineStart() == 0) {
            held_->receivedLineOpen = false;
        }
    }
}

void Terminal::CountDisplayed(int n) {
    if (!main_.isMainThread()) {
        handOver([this, n] {
            std::lock_guard lock(state_.TerminalLock);
            countDisplayedLocked(n);
        });
        return;
    }
    main_.runPending();
    std::lock_guard lock(state_.TerminalLock);
    countDisplayedLocked(n);
}

void Terminal::addTerminalLineNow(std::string_view text) {
    std::lock_guard lock(state_.TerminalLock);
    if (held_) {
        addAboveProgressLine(text);
        return;
    }
    lastLine_ = LastLine::Message;
    const std::string& current = ui_.Memo1.text();
    const bool needBreak = !current.empty() && !current.ends_with(kLineEnd);
    if (!needBreak) {
        ui_.Memo1.append(text);
        return;
    }
    std::string line;
    line.reserve(text.size() + 2);
    line.append(kLineEnd).append(text);
    ui_.Memo1.append(line);
}

void Terminal::addAboveProgressLine(std::string_view text) {
    const bool open = held_->receivedLineOpen;
    spliced_.clear();
    if (open) spliced_.append(receivedLine()).append(kLineEnd);
    spliced_.append(text).append(kLineEnd).append(held_->line);
    ui_.Memo1.replaceLastLines(open ? 2 : 1, spliced_);
    // What is received next is not glued to the message.
    held_->receivedLineOpen = false;
}

void Terminal::AddTerminalLine(std::string text) {
    if (!main_.isMainThread()) {
        handOver([this, text = std::move(text)] { addTerminalLineNow(text); });
        return;
    }
    main_.runPending();
    addTerminalLineNow(text);
}

bool Terminal::refuseWhileUnderWay(const BusyState& busy, std::string_view operation) {
    if (!busy.operationUnderWay()) return false;
    AddTerminalLine(std::string(BusyState::kBusyRefusal) + std::string(operation));
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
    return true;
}

void Terminal::replaceLastTerminalLineNow(std::string_view text) {
    std::lock_guard lock(state_.TerminalLock);
    held_.reset();
    lastLine_ = LastLine::Message;
    ui_.Memo1.replaceLastLine(text);
}

void Terminal::ReplaceLastTerminalLine(std::string text) {
    if (!main_.isMainThread()) {
        handOver([this, text = std::move(text)] { replaceLastTerminalLineNow(text); });
        return;
    }
    main_.runPending();
    replaceLastTerminalLineNow(text);
}

void Terminal::clearTerminalNow() {
    std::lock_guard lock(state_.TerminalLock);
    displayedCount_ = 0;
    held_.reset();
    lastLine_ = LastLine::Received;
    ui_.Memo1.clear();
}

void Terminal::ClearTerminal() {
    if (!main_.isMainThread()) {
        handOver([this] { clearTerminalNow(); });
        return;
    }
    main_.runPending();
    clearTerminalNow();
}

int Terminal::displayedCount() const { return displayedCount_; }

void Terminal::showProgressLineNow(std::string text) {
    std::lock_guard lock(state_.TerminalLock);
    if (held_) {
        ui_.Memo1.replaceLastLine(text);
        held_->line = std::move(text);
        return;
    }
    // A received line left unfinished goes on growing above the progress
    // line; a message line is never continued by received text.
    const bool open = !ui_.Memo1.lastLine().empty() && lastLine_ == LastLine::Received;
    addTerminalLineNow(text);
    held_ = HeldProgress{std::move(text), open};
}

void Terminal::ShowProgressLine(std::string text) {
    if (!main_.isMainThread()) {
        handOver([this, text = std::move(text)]() mutable { showProgressLineNow(std::move(text)); });
        return;
    }
    main_.runPending();
    showProgressLineNow(std::move(text));
}

void Terminal::endProgressLineNow(std::string_view verdict) {
    std::lock_guard lock(state_.TerminalLock);
    held_.reset();
    addTerminalLineNow(verdict);
    lastLine_ = LastLine::Verdict;
}

void Terminal::EndProgressLine(std::string verdict) {
    if (!main_.isMainThread()) {
        handOver([this, verdict = std::move(verdict)] { endProgressLineNow(verdict); });
        return;
    }
    main_.runPending();
    endProgressLineNow(verdict);
}

std::string Terminal::transform(std::string_view t, std::size_t oldLength, PrintingMode mode) {
    std::string out;
    transformInto(out, t, oldLength, mode);
    return out;
}

// ---------------------------------------------------------------- handlers

void Terminal::ClearButtonClick() {
    ClearTerminal();
    if (ui_.Memo1.enabled()) ui_.Memo1.setFocus();
}

void Terminal::AutoScroll1Click() {
    ui_.AutoScroll1.setChecked(!ui_.AutoScroll1.checked());
    autoScroll_ = ui_.AutoScroll1.checked();
    if (ui_.Memo1.enabled()) ui_.Memo1.setFocus();
}

void Terminal::Parsebackspaces1Click() {
    ui_.Parsebackspaces1.setChecked(!ui_.Parsebackspaces1.checked());
    parseBackspaces_ = ui_.Parsebackspaces1.checked();
    if (ui_.Memo1.enabled()) ui_.Memo1.setFocus();
}

void Terminal::ASCII1Click() {
    printingMode_ = PrintingMode::Ascii;
    MainControls::checkRadio(ui_.ASCII1, ui_.PrintingMode1);
}

void Terminal::HEX1Click() {
    printingMode_ = PrintingMode::Hex;
    MainControls::checkRadio(ui_.HEX1, ui_.PrintingMode1);
}

void Terminal::MIXED1Click() {
    printingMode_ = PrintingMode::Mixed;
    MainControls::checkRadio(ui_.MIXED1, ui_.PrintingMode1);
}

void Terminal::Timestamps1Click() {
    ui_.Timestamps1.setChecked(!ui_.Timestamps1.checked());
    timestamps_ = ui_.Timestamps1.checked();
    if (ui_.Memo1.enabled()) ui_.Memo1.setFocus();
}

// ---------------------------------------------------------------- logging

void Terminal::startLogging(std::FILE* file) {
    if (logFile_) std::fclose(logFile_);
    logFile_ = file;
    ui_.Capturelog1.setEnabled(false);
    ui_.Stoplogging1.setEnabled(true);
}

void Terminal::Stoplogging1Click() {
    ui_.Stoplogging1.setEnabled(false);
    ui_.Capturelog1.setEnabled(true);
    if (logFile_) {
        std::fclose(logFile_);
        logFile_ = nullptr;
    }
}

}  // namespace qs
