/*
 * readWorkbook runs read_workbook.py under the configured Python on a written workbook and parses
 * the script's standard output as JSON, one object per sheet, for the export tests to inspect.
 */
#pragma once
// A written workbook read back with openpyxl (read_workbook.py): one object per sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli_support.h"
#include "core/json/parse.h"

inline quild::json::Value readWorkbook(const std::string& path) {
    const std::string command = shellQuoted(QUILD_PYTHON) + " " + shellQuoted(std::string(QUILD_TEST_DATA) + "/read_workbook.py") +
                                " " + shellQuoted(path);
    std::string text;
    // If the command cannot be started, text stays empty, so the parse fails, the test is marked
    // failed, and a default Value is returned.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        ::pclose(pipe);
    }
    auto parsed = quild::json::parse(text);
    EXPECT_TRUE(parsed) << "the workbook could not be read back: " << text.substr(0, 400);
    return parsed ? parsed.value() : quild::json::Value();
}
