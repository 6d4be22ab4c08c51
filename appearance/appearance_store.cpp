/*
 * Converts the four appearance enums to and from their stored strings through small name tables.
 * The current AppearanceState lives in an observable that is seeded from preference storage at
 * construction. Each setter copies the current state, changes one field and hands it to change.
 * change writes the key first and installs the new state only when it differs from the current
 * one.
 */
#include "appearance/appearance_store.h"

#include <array>
#include <utility>

namespace quild::appearance {

namespace {

// Linear scan in which the first matching name wins. Unknown or empty text yields nullopt, so
// callers can keep a default with value_or.
template <class E, std::size_t N>
std::optional<E> parse(const std::array<std::pair<E, std::string_view>, N>& names, std::string_view text) {
    for (const auto& [value, name] : names)
        if (name == text) return value;  // exact and case-sensitive: "Dark" is not a theme
    return std::nullopt;
}

// Reverse lookup; a value with no entry in the table yields an empty string_view.
template <class E, std::size_t N>
std::string_view name(const std::array<std::pair<E, std::string_view>, N>& names, E value) {
    for (const auto& [v, n] : names)
        if (v == value) return n;
    return {};
}

constexpr std::array<std::pair<Theme, std::string_view>, 2> kThemes = {{{Theme::Dark, "dark"}, {Theme::Light, "light"}}};
constexpr std::array<std::pair<Surface, std::string_view>, 4> kSurfaces = {
    {{Surface::Carbon, "carbon"}, {Surface::Graphite, "graphite"}, {Surface::Slate, "slate"}, {Surface::Pewter, "pewter"}}};
constexpr std::array<std::pair<Surface, std::string_view>, 4> kSurfaceNames = {
    {{Surface::Carbon, "カーボン"}, {Surface::Graphite, "グラファイト"}, {Surface::Slate, "スレート"}, {Surface::Pewter, "デザイン明"}}};
constexpr std::array<std::pair<Paper, std::string_view>, 2> kPapers = {{{Paper::On, "on"}, {Paper::Off, "off"}}};
constexpr std::array<std::pair<DocWidth, std::string_view>, 2> kWidths = {
    {{DocWidth::Wide, "wide"}, {DocWidth::Narrow, "narrow"}}};

}  // namespace

std::string_view themeValue(Theme v) { return name(kThemes, v); }
std::string_view surfaceValue(Surface v) { return name(kSurfaces, v); }
std::string_view paperValue(Paper v) { return name(kPapers, v); }
std::string_view docWidthValue(DocWidth v) { return name(kWidths, v); }
std::string_view surfaceDisplayName(Surface v) { return name(kSurfaceNames, v); }
std::optional<Theme> parseTheme(std::string_view t) { return parse(kThemes, t); }
std::optional<Surface> parseSurface(std::string_view t) { return parse(kSurfaces, t); }
std::optional<Paper> parsePaper(std::string_view t) { return parse(kPapers, t); }
std::optional<DocWidth> parseDocWidth(std::string_view t) { return parse(kWidths, t); }

AppearanceStore::AppearanceStore(PreferenceStorage& storage) : storage_(storage) {
    AppearanceState initial;
    // A missing or unreadable key reads as an empty string, which no table holds, so it falls back
    // to the default just like an unknown value.
    auto stored = [&](std::string_view key) { return storage_.read(key).value_or(std::string()); };
    // For example, a stored theme of "Light" fails the case-sensitive parse, and the field stays
    // Theme::Dark.
    initial.theme = parseTheme(stored(kThemeKey)).value_or(initial.theme);
    initial.surface = parseSurface(stored(kSurfaceKey)).value_or(initial.surface);
    initial.paper = parsePaper(stored(kPaperKey)).value_or(initial.paper);
    initial.docWidth = parseDocWidth(stored(kDocWidthKey)).value_or(initial.docWidth);
    // Nothing is written back to storage here, so a bad stored value stays until a setter
    // overwrites it.
    install(initial);
}

void AppearanceStore::change(AppearanceState next, std::string_view key, std::string_view value) {
    storage_.write(key, value);  // written even when unchanged, as the user pressed it
    // When the state is unchanged, install is skipped and only the storage write above takes
    // effect.
    if (next == state()) return;
    install(next);
}

// Goes through setTheme, so the flipped theme is written to storage like any other change.
void AppearanceStore::toggleTheme() { setTheme(state().theme == Theme::Dark ? Theme::Light : Theme::Dark); }

void AppearanceStore::setTheme(Theme theme) {
    AppearanceState next = state();
    next.theme = theme;
    change(next, kThemeKey, themeValue(theme));
}

void AppearanceStore::setSurface(Surface surface) {
    AppearanceState next = state();
    next.surface = surface;
    change(next, kSurfaceKey, surfaceValue(surface));
}

void AppearanceStore::setPaper(Paper paper) {
    AppearanceState next = state();
    next.paper = paper;
    change(next, kPaperKey, paperValue(paper));
}

void AppearanceStore::setDocWidth(DocWidth width) {
    AppearanceState next = state();
    next.docWidth = width;
    change(next, kDocWidthKey, docWidthValue(width));
}

}  // namespace quild::appearance
