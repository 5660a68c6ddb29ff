// A packed project in a fresh temporary folder, for one run of the real program:
//
//   <folder>/config.json           written as given (or left out)
//   <folder>/base/src/*.lua        scripts packed into the encrypted asset form (velmora-pack's code)
//   <folder>/w/                    the writable path the tests pass, where scripts write results.json
//
// The folder and everything in it are removed when the object goes.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "TempFolder.h"

namespace program_test {

class TestProject {
public:
    TestProject();

    const std::string& dir() const { return m_folder.path(); }
    /// The writable path the default arguments name (made by the constructor).
    std::string writable() const { return m_folder / "w"; }
    std::string path(const std::string& name) const { return m_folder / name; }

    void writeConfig(const std::string& json) const;
    /// Writes a plain file (not packed).
    void writePlain(const std::string& relativePath, const std::string& bytes) const;
    /// Packs `source` into relativePath under the asset key in force.
    void addScript(const std::string& relativePath, const std::string& source) const;
    /// Packs the test scripts' helper library as base/src/testlib.lua.
    void addTestLib() const;
    /// Packs `source` as base/src/main.lua, with the helper library beside it.
    void setMain(const std::string& source) const;

    /// -workdir, -writable-path and a small -resolution.
    std::vector<std::string> arguments() const;

    /// Parses <folder>/w/results.json (or another file); false when missing or not JSON.
    bool readResults(rapidjson::Document* document, const std::string& file = std::string()) const;

private:
    test_support::TempFolder m_folder{"velmora-program"};
};

/// The text of a file of the test scripts' folder (tests/program/scripts).
std::string testScript(const std::string& name);

}  // namespace program_test
