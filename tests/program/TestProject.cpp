#include "TestProject.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Packer.h"

namespace program_test {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string makeTempFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

TestProject::TestProject() : m_dir(makeTempFolder("velmora-program-XXXXXX")) {
    std::filesystem::create_directories(writable());
}

TestProject::~TestProject() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

void TestProject::writeConfig(const std::string& json) const {
    writeFile(path("config.json"), json);
}

void TestProject::writePlain(const std::string& relativePath, const std::string& bytes) const {
    writeFile(path(relativePath), bytes);
}

void TestProject::addScript(const std::string& relativePath, const std::string& source) const {
    // Packed from a plain copy outside the project, so the project holds the packed form only.
    const std::string staging = makeTempFolder("velmora-plain-XXXXXX");
    const std::string plain = staging + "/script.lua";
    writeFile(plain, source);
    const velmora::PackResult result = velmora::packPath(plain, path(relativePath));
    std::error_code ignored;
    std::filesystem::remove_all(staging, ignored);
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
    return {"-workdir", m_dir, "-writable-path", writable(), "-resolution", "320x200"};
}

bool TestProject::readResults(rapidjson::Document* document, const std::string& file) const {
    const std::string text = readFile(file.empty() ? writable() + "/results.json" : file);
    if (text.empty()) return false;
    document->Parse(text.c_str(), text.size());
    return !document->HasParseError() && document->IsObject();
}

std::string testScript(const std::string& name) {
    const std::string text = readFile(std::string(PROGRAM_TEST_SCRIPTS) + "/" + name);
    if (text.empty()) throw std::runtime_error("missing test script " + name);
    return text;
}

}  // namespace program_test
