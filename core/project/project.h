#pragma once
// The project container: up to four documents, one per slot, traced against each other.
// A project is recognised by its content ("schema"), not by its file name.
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace quild {

using json::Value;

inline constexpr std::string_view kProjectSchema = "orvikquild.project";

struct ReadProject {
    Value project;
    std::vector<std::string> warnings;  // each begins with "[slot] "
};

struct MergedProject {
    Value project;
    std::vector<std::string> warnings;
};

bool isProjectValue(const Value& value);
// Reads every slot it can; never fails.
ReadProject readProject(const Value& value);
Value blankProject();
// The file text: the two-space form with a final line feed.
std::string projectText(const Value& project);
// Places loaded documents into their slots by template.
MergedProject mergeDocumentsIntoProject(const std::vector<Value>& documents);
// The path without its document ending: ".mlproj", then ".mld", ".proj.json", ".json", each at
// most once and ignoring letter case ("old.json.mld" → "old").
std::string_view withoutDocumentEndings(std::string_view path);
// The name a loose file merged into a new project is set aside under ("manual.mld", 0 → "manual._json").
std::string backupFileName(std::string_view path, int n);

// The document of a slot, or null when the slot holds none.
const Value& projectSlotDocument(const Value& project, std::string_view slotKey);

}  // namespace quild
