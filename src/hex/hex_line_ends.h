// Line ends of Intel HEX files as the tools of each platform write them:
// CR LF (Windows tools, GNU objcopy) or LF alone (SDCC, packihx and
// srec_cat on Linux), sometimes mixed, sometimes with empty lines, blanks
// or an end-of-file mark (0x1A) after the last record. The record check
// (hex_check.h) knows CR LF only; this pass brings a file to that form
// first, so that the check, the normalised text and what the loader is sent
// are the same as for the file written with CR LF.
#pragma once

#include <string>

namespace qs {

// Rewrites text in place, in this order:
//  1. every LF not preceded by CR becomes CR LF;
//  2. the tail: take the longest run at the end of the text made only of
//     CR, LF, blank, tab and 0x1A. When nothing comes before it (no record
//     at all), when it is empty, or when it is a CR followed by at most one
//     character (the last record's own line end, or what the check takes
//     for it), it stays. Otherwise the run is replaced by CR LF.
// Returns whether the text changed. Nothing else is touched: empty lines or
// other characters between records stay and fail the check as before.
//
// Every text that the check passes comes back unchanged (it has no lone LF,
// and its tail is at most its last record's CR and one character), so the
// pass can be left out for such a text. A text without a lone LF is not
// copied.
bool normaliseLineEnds(std::string& text);

}  // namespace qs
