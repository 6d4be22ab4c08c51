/*
 * Picks the colour pair a status cell gets for each MarkClass and holds the one palette the
 * exporter uses, built on the first call and shared by every later caller.
 */
#include "export/xlsx/sheet_palette.h"

namespace quild::xlsx {

// A value with no case of its own leaves the switch and gets the None colours, so every mark has a
// pair.
const MarkColours& SheetPalette::of(MarkClass mark) const {
    switch (mark) {
    case MarkClass::Active: return active;
    case MarkClass::Hold: return hold;
    case MarkClass::Success: return success;
    case MarkClass::Done: return done;
    case MarkClass::None: break;
    }
    return none;
}

const SheetPalette& sheetPalette() {
    // Brace order follows the struct: headerFill, rule, then active, hold, success, done and none,
    // whose missing fill keeps the cell white.
    static const SheetPalette palette{
        0xECE8E2,                   // --bg-sunken
        0xB6BCC3,                   // --border-strong
        {0xFAE9E4, 0xB83A12},       // --danger-bg, --danger-ink
        {0xECE8E2, 0x6B7178},       // --bg-sunken, --text-muted
        {0xEBF0E7, 0x6E9457},       // --success-bg, --success
        {0xB6BCC3, 0x16181C},       // --border-strong, --text
        {std::nullopt, 0x6B7178},   // --text-muted
    };
    return palette;
}

}  // namespace quild::xlsx
