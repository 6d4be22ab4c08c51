#pragma once
// The colours of an exported sheet: the editor's light theme as it shows on white paper. The
// exporter sits below the appearance layer, so the values are kept here as 0xRRGGBB; a test holds
// them equal to the design tokens (translucent tokens laid over white).
#include <array>
#include <cstdint>
#include <optional>

#include "core/review/review_rules.h"

namespace quild::xlsx {

struct MarkColours {
    std::optional<std::uint32_t> fill;  // none: the cell keeps the sheet's white
    std::uint32_t text = 0;
};

struct SheetPalette {
    std::uint32_t headerFill = 0;  // --bg-sunken: header row and information labels
    std::uint32_t rule = 0;        // --border-strong: cell borders
    // The status badges of the item list, per MarkClass.
    MarkColours active, hold, success, done, none;

    const MarkColours& of(MarkClass mark) const;
};

const SheetPalette& sheetPalette();

}  // namespace quild::xlsx
