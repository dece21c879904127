// Where the tests' alphaTab scripts are, and why they cannot run (empty
// when they can): node or alphaTab not installed.
#pragma once

#include "support/harness.h"

#include <cstdlib>
#include <string>

inline std::string node_dir_or_skip_reason(std::string &why) {
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) why = "node is not installed";
    if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json"))
        why = "alphaTab is not installed (npm ci in tests/formats/node)";
    return node_dir;
}
