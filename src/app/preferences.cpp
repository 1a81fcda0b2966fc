/*
 * Keeps window places, port choice, folders and port names between runs in one size-limited binary
 * record. Reading decodes the bytes, then applies the fields to the form, with defaults standing
 * in for a missing or too short file; writing collects the same fields and replaces the file as a
 * whole. The encoder and decoder must agree on the layout: big-endian integers, three
 * zero-terminated texts, then port names each followed by a colon. Reading uses the working
 * directory, writing the start folder recorded in the form's state.
 */
#include "app/preferences.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/form1.h"
#include "app/window_placement.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace qs {
namespace {

const std::vector<std::string> kDefaultPortNames = {"COM1", "COM2", "COM3", "COM4"};
constexpr int kDefaultPortIndex = 0;

// Writes the highest byte first, so 640 becomes 00 00 02 80. The unsigned copy gives negative
// values a defined bit pattern: -1 becomes four FF bytes.
void putInt(std::string& out, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

// The caller must make sure that four bytes exist at offset; nothing is checked here.
std::int32_t getInt(std::string_view in, std::size_t offset) {
    std::uint32_t u = 0;
    // The cast to an unsigned byte matters where char is signed: 0x80 would otherwise widen to
    // FFFFFF80 and overwrite the bytes already collected.
    for (std::size_t i = 0; i < 4; ++i) u = (u << 8) | static_cast<std::uint8_t>(in[offset + i]);
    return static_cast<std::int32_t>(u);
}

// The text from pos up to its zero byte or the end; pos moves past the zero.
std::string takeText(std::string_view in, std::size_t& pos) {
    std::size_t end = in.find('\0', pos);
    if (end == std::string_view::npos) end = in.size();
    std::string text(in.substr(pos, end - pos));
    // Without a zero byte, pos ends one past the size, and another call would make substr throw.
    // That is why decodePreferences tests pos before each further text.
    pos = end + 1;
    return text;
}

// Where the file is written. Without a recorded start folder (the working
// directory could not be read) the name stays relative rather than landing
// in the root folder.
std::string preferencesPath(const TForm1& form) {
    const std::string& folder = form.state.StartDirectory;
    return folder.empty() ? std::string(kPreferencesFileName) : folder + kPathSeparator + kPreferencesFileName;
}

void applyDefaults(TForm1& form) {
    auto& box = form.PortSelectionDialog.PortSelectionBox;
    box.setItems(kDefaultPortNames);
    box.setItemIndex(kDefaultPortIndex);
    // An index into the rate list, which the form's constructor has filled by now.
    form.PortSelectionDialog.BaudSelectionBox.setItemIndex(PortSelection::kDefaultBaudIndex);
}

// The stored place, unless it cannot be shown: then the window stays where
// it is, at its design place, and that is what the exit writes back.
void placeIfShown(Form& window, const Bounds& stored, std::span<const Bounds> screens) {
    if (canBeShown(stored, screens)) window.setBounds(stored);
}

// Only a dialog's corner is stored; it keeps its own size.
void placeDialog(Form& dialog, std::int32_t top, std::int32_t left, std::span<const Bounds> screens) {
    // Starting from the current bounds means canBeShown judges the stored corner with the dialog's
    // real size.
    Bounds b = dialog.bounds();
    b.top = top;
    b.left = left;
    placeIfShown(dialog, b, screens);
}

}  // namespace

// Accepts records of different completeness. Fewer bytes than the integers need give nothing at
// all, integers alone give a record without texts, and later parts that are absent stay empty.
std::optional<PreferencesRecord> decodePreferences(std::string_view bytes) {
    if (bytes.size() > kPreferencesMaxBytes) bytes = bytes.substr(0, kPreferencesMaxBytes);
    if (bytes.size() < kPreferencesIntegersBytes) return std::nullopt;
    PreferencesRecord r;
    for (std::size_t i = 0; i < r.fields.size(); ++i) r.fields[i] = getInt(bytes, i * 4);
    // Two more bytes are the least taken as a text part; a single stray byte after the integers is
    // ignored.
    if (bytes.size() < kPreferencesIntegersBytes + 2) return r;
    r.hasTexts = true;
    std::size_t pos = kPreferencesIntegersBytes;
    r.logDirectory = takeText(bytes, pos);
    if (pos < bytes.size()) r.fileDirectory = takeText(bytes, pos);
    if (pos < bytes.size()) r.lastHexFile = takeText(bytes, pos);
    // "COM1:COM2:" gives two names and no empty third, because the loop stops when pos reaches the
    // end. A last name without its colon is still taken.
    while (pos < bytes.size()) {
        std::size_t colon = bytes.find(':', pos);
        if (colon == std::string_view::npos) colon = bytes.size();
        r.portNames.emplace_back(bytes.substr(pos, colon - pos));
        pos = colon + 1;
    }
    return r;
}

std::string encodePreferences(const PreferencesRecord& record) {
    std::string out;
    out.reserve(kPreferencesMaxBytes);
    for (std::int32_t v : record.fields) putInt(out, v);
    std::size_t textRoom = kPreferencesMaxBytes - out.size() - 3;  // the three zero bytes always fit
    for (const std::string* text : {&record.logDirectory, &record.fileDirectory, &record.lastHexFile}) {
        // A text that does not fit is left out whole, since a shortened path would name another
        // place. With room for 100, texts of 60, 50 and 30 bytes keep the first and third and
        // leave 10.
        if (text->size() <= textRoom) {
            out += *text;
            textRoom -= text->size();
        }
        // Written even for a text left out, so the decoder still finds the following ones in their
        // positions.
        out.push_back('\0');
    }
    for (const std::string& name : record.portNames) {
        // Stops at the first name that does not fit, even if a shorter one follows. The names kept
        // are thus the front of the list, and a stored port index among them still means the same
        // port.
        if (out.size() + name.size() + 1 > kPreferencesMaxBytes) break;
        out += name;
        out.push_back(':');
    }
    return out;
}

void readPreferences(TForm1& form, std::span<const Bounds> screens) {
    // Read from the working directory the application was started in.
    std::ifstream file(kPreferencesFileName, std::ios::binary);
    // With an error code the folder test returns false on failure instead of throwing.
    std::error_code ignored;
    // Linux opens a folder of that name too; it is no file to read.
    if (!file || std::filesystem::is_directory(kPreferencesFileName, ignored)) {
        form.shell.messageBox(BoxKind::Information, kNoPreferencesNote);
        applyDefaults(form);
        return;
    }
    std::string bytes(kPreferencesMaxBytes, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the limit ends the read early; gcount tells how much really came, and
    // the padding is cut off.
    bytes.resize(static_cast<std::size_t>(file.gcount()));

    auto record = decodePreferences(bytes);
    // Unlike a missing file, one that is too short leads to the defaults without a message.
    if (!record) {
        applyDefaults(form);
        return;
    }
    using F = PreferencesRecord;
    const auto& v = record->fields;
    placeIfShown(form.Form1, {v[F::MainLeft], v[F::MainTop], v[F::MainWidth], v[F::MainHeight]}, screens);
    // Top comes before left here, unlike in the Bounds above. Both are plain integers, so the
    // compiler would not notice a swap.
    placeDialog(form.PortSelectionDialog.form, v[F::SelectTop], v[F::SelectLeft], screens);
    placeDialog(form.NewPortNameDialog.form, v[F::AddTop], v[F::AddLeft], screens);
    placeDialog(form.RemovePortNameDialog.form, v[F::RemoveTop], v[F::RemoveLeft], screens);

    auto& names = form.PortSelectionDialog.PortSelectionBox;
    if (record->hasTexts) {
        form.state.LogDirectory = record->logDirectory;
        form.state.FileDirectory = record->fileDirectory;
        form.state.LastHexFile = record->lastHexFile;
        names.setItems(record->portNames);
    } else {
        // The record ended after the integers, so it holds no names; its port index then applies
        // to the default list.
        names.setItems(kDefaultPortNames);
    }
    form.PortSelectionDialog.BaudSelectionBox.setItemIndex(v[F::BaudIndex]);
    // Set after the items on either path, because the index refers to the list just filled.
    names.setItemIndex(v[F::PortIndex]);
}

bool writePreferences(TForm1& form) {
    using F = PreferencesRecord;
    PreferencesRecord r;
    const Bounds& main = form.Form1.bounds();
    r.fields[F::MainLeft] = main.left;
    r.fields[F::MainTop] = main.top;
    r.fields[F::MainHeight] = main.height;
    r.fields[F::MainWidth] = main.width;
    r.fields[F::SelectTop] = form.PortSelectionDialog.form.bounds().top;
    r.fields[F::SelectLeft] = form.PortSelectionDialog.form.bounds().left;
    r.fields[F::AddTop] = form.NewPortNameDialog.form.bounds().top;
    r.fields[F::AddLeft] = form.NewPortNameDialog.form.bounds().left;
    r.fields[F::RemoveTop] = form.RemovePortNameDialog.form.bounds().top;
    r.fields[F::RemoveLeft] = form.RemovePortNameDialog.form.bounds().left;
    r.fields[F::BaudIndex] = form.PortSelectionDialog.BaudSelectionBox.itemIndex();
    r.fields[F::PortIndex] = form.PortSelectionDialog.PortSelectionBox.itemIndex();
    r.logDirectory = form.state.LogDirectory;
    r.fileDirectory = form.state.FileDirectory;
    r.lastHexFile = form.state.LastHexFile;
    r.portNames = form.PortSelectionDialog.PortSelectionBox.items();
    const std::string bytes = encodePreferences(r);

    // Replaces the file in the folder recorded at start, which is where the next start from the
    // same directory will look.
    const bool saved = replaceFile(preferencesPath(form), bytes);
    if (!saved) form.shell.messageBox(BoxKind::Warning, kPreferencesNotSaved);
    return saved;
}

}  // namespace qs
