/*
 * Builds a throwaway project folder for one run of the program under test. The constructor makes
 * the writable subfolder, config and plain files are written as given, and scripts are packed into
 * place from a staging copy. setMain packs the helper library beside main.lua. After a run,
 * readResults parses the JSON the scripts wrote.
 */
#include "TestProject.h"

#include <filesystem>
#include <stdexcept>

#include "Packer.h"

namespace program_test {

using test_support::readFile;
using test_support::writeFile;

TestProject::TestProject() {
    std::filesystem::create_directories(writable());
}

void TestProject::writeConfig(const std::string& json) const {
    writeFile(path("config.json"), json);
}

void TestProject::writePlain(const std::string& relativePath, const std::string& bytes) const {
    writeFile(path(relativePath), bytes);
}

void TestProject::addScript(const std::string& relativePath, const std::string& source) const {
    // Packed from a plain copy outside the project, so the project holds the packed form only.
    const test_support::TempFolder staging("velmora-plain");
    const std::string plain = staging.write("script.lua", source);
    const velmora::PackResult result = velmora::packPath(plain, path(relativePath));
    // A failed pack throws with the path and the packer's error, so a test stops instead of
    // running without the script.
    if (!result.ok) throw std::runtime_error("packing " + relativePath + ": " + result.error);
}

void TestProject::addTestLib() const {
    addScript("base/src/testlib.lua", testScript("testlib.lua"));
}

void TestProject::setMain(const std::string& source) const {
    addTestLib();
    addScript("base/src/main.lua", source);
}

std::vector<std::string> TestProject::arguments() const {
    // These are the same folders the helpers write to, so results land where readResults looks.
    return {"-workdir", dir(), "-writable-path", writable(), "-resolution", "320x200"};
}

bool TestProject::readResults(rapidjson::Document* document, const std::string& file) const {
    const std::string text = readFile(file.empty() ? writable() + "/results.json" : file);
    // Missing or empty files give false before any parsing.
    if (text.empty()) return false;
    document->Parse(text.c_str(), text.size());
    // Valid JSON whose top level is not an object still counts as failure.
    return !document->HasParseError() && document->IsObject();
}

std::string testScript(const std::string& name) {
    const std::string text = readFile(std::string(PROGRAM_TEST_SCRIPTS) + "/" + name);
    // An empty script file is reported as missing too.
    if (text.empty()) throw std::runtime_error("missing test script " + name);
    return text;
}

}  // namespace program_test
