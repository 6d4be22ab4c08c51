#pragma once
// The four appearance preferences. Each change applies at once and is written at once to the
// per-user preference storage; unreadable or unknown stored values fall back to the defaults.
#include <optional>
#include <string>
#include <string_view>

#include "core/store/observable.h"
#include "appearance/design_tokens.h"

namespace quild::appearance {

// One string per fixed key. Implementations swallow their own failures: a failed read is an
// absent value, a failed write is ignored.
class PreferenceStorage {
public:
    virtual ~PreferenceStorage() = default;
    virtual std::optional<std::string> read(std::string_view key) = 0;
    virtual void write(std::string_view key, std::string_view value) = 0;
};

inline constexpr std::string_view kThemeKey = "orvikquild.theme";
inline constexpr std::string_view kSurfaceKey = "orvikquild.surface";
inline constexpr std::string_view kPaperKey = "orvikquild.paper";
inline constexpr std::string_view kDocWidthKey = "orvikquild.docwidth";

struct AppearanceState {
    Theme theme = Theme::Dark;
    Surface surface = Surface::Pewter;
    Paper paper = Paper::On;
    DocWidth docWidth = DocWidth::Wide;
    bool operator==(const AppearanceState&) const = default;
};

// Stored values and display names.
std::string_view themeValue(Theme v);
std::string_view surfaceValue(Surface v);
std::string_view paperValue(Paper v);
std::string_view docWidthValue(DocWidth v);
std::optional<Theme> parseTheme(std::string_view text);
std::optional<Surface> parseSurface(std::string_view text);
std::optional<Paper> parsePaper(std::string_view text);
std::optional<DocWidth> parseDocWidth(std::string_view text);
std::string_view surfaceDisplayName(Surface v);  // "カーボン", ... "デザイン明"

class AppearanceStore : public Observable<AppearanceState> {
public:
    // Reads the four keys once.
    explicit AppearanceStore(PreferenceStorage& storage);

    void toggleTheme();
    void setTheme(Theme theme);
    void setSurface(Surface surface);
    void setPaper(Paper paper);
    void setDocWidth(DocWidth width);

private:
    void change(AppearanceState next, std::string_view key, std::string_view value);
    PreferenceStorage& storage_;
};

// The colours of the views outside item pages, and of item pages.
inline ColorSet viewColors(const AppearanceState& s) { return resolveColors(s.theme, s.surface, false); }
inline ColorSet pageColors(const AppearanceState& s) {
    return resolveColors(s.theme, s.surface, s.paper == Paper::On);
}

}  // namespace quild::appearance
