#pragma once
// Fixtures written as JSON text in the tests.
#include <gtest/gtest.h>

#include <string_view>

#include "core/json/parse.h"

namespace quild::fixtures {

// The parsed text; a text that does not parse fails the test and gives null.
inline json::Value json(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) ADD_FAILURE() << "fixture does not parse: " << parsed.error().message;
    return parsed ? parsed.value() : json::Value();
}

}  // namespace quild::fixtures
