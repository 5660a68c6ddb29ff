/*
 * Packs a plain file or a whole folder tree into the encoded asset form. packPath normalises both
 * paths and runs every check before anything is written: the input exists, the two paths differ,
 * their kinds match, and neither folder contains the other. For a folder it first collects the
 * full list of files, then creates the output folder and packs each file under the same relative
 * path. packFile reads one file whole, encodes it with the key from assetKey(), and writes the
 * result. The first failing file stops the run, and files already packed stay in place.
 */
#include "Packer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// `inner` equals `outer` or lies below it (both absolute and normalised).
bool isWithin(const fs::path& inner, const fs::path& outer) {
    // Walks outer's components in step with inner's, and an empty last component left by a
    // trailing separator ends the walk as a match. Because whole components are compared, /a/b is
    // within /a and /a/, but /ab is not within /a.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break;  // trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

fs::path normalised(const fs::path& path) {
    std::error_code error;
    // weakly_canonical resolves links and dot segments in the part of the path that exists, so two
    // spellings of one place compare equal. On failure the path is only normalised lexically,
    // without resolving links.
    fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) result = fs::absolute(path, error).lexically_normal();
    return result;
}

bool readFile(const fs::path& path, std::vector<unsigned char>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path.string();
        return false;
    }
    // Only bad() is treated as a read error after reading the whole stream.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "cannot read " + path.string();
        return false;
    }
    return true;
}

bool packFile(const fs::path& input, const fs::path& output, std::string* error) {
    std::vector<unsigned char> plain;
    if (!readFile(input, &plain, error)) return false;
    const AssetKey key = assetKey();
    const std::vector<unsigned char> packed = encodeAsset(plain.data(), plain.size(), key.data(), key.size());
    // An empty encoding is the codec's failure signal, and it is reported as an input too large to
    // pack.
    if (packed.empty()) {
        *error = "file too large for the asset form: " + input.string();
        return false;
    }
    std::error_code fsError;
    if (output.has_parent_path()) fs::create_directories(output.parent_path(), fsError);
    if (fsError) {
        *error = "cannot create folder " + output.parent_path().string() + ": " + fsError.message();
        return false;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    // The stream is closed before its state is tested, so a failed flush on close is caught as
    // well as a failed write.
    out.close();
    if (!out) {
        *error = "cannot write " + output.string();
        return false;
    }
    return true;
}

}  // namespace

PackResult packPath(const std::string& inputText, const std::string& outputText) {
    PackResult result;
    if (inputText.empty() || outputText.empty()) {
        result.error = "input and output must both be given";
        return result;
    }
    std::error_code error;
    const fs::path input = normalised(inputText);
    const fs::path output = normalised(outputText);
    // fs::status follows symbolic links, so an input that is a link to a file or folder is packed
    // as its target.
    const fs::file_status inputStatus = fs::status(input, error);
    if (error || !fs::exists(inputStatus)) {
        result.error = "input does not exist: " + inputText;
        return result;
    }
    // Equal normalised paths are caught directly. equivalent() also catches hard links and other
    // spellings of one file, and it is asked only when the output exists.
    if (input == output || (fs::exists(output) && fs::equivalent(input, output, error))) {
        result.error =
            "refusing to overwrite the input: " + inputText + " and " + outputText + " are the same";
        return result;
    }

    if (fs::is_regular_file(inputStatus)) {
        if (fs::is_directory(output)) {
            result.error = "output is a folder but the input is a file: " + outputText;
            return result;
        }
        if (!packFile(input, output, &result.error)) return result;
        result.filesPacked = 1;
        result.ok = true;
        return result;
    }
    if (!fs::is_directory(inputStatus)) {
        result.error = "input is neither a file nor a folder: " + inputText;
        return result;
    }
    // Both nestings are refused. isWithin also counts equal paths as nested.
    if (isWithin(output, input) || isWithin(input, output)) {
        result.error = "refusing to pack: the output folder " + outputText + " and the input folder " +
                       inputText + " contain one another";
        return result;
    }
    if (fs::exists(output) && !fs::is_directory(output)) {
        result.error = "output is a file but the input is a folder: " + outputText;
        return result;
    }

    std::vector<fs::path> files;
    // is_symlink looks at the entry itself, so linked files in the tree are skipped even when they
    // point at regular files.
    for (fs::recursive_directory_iterator it(input, error), end; it != end; it.increment(error)) {
        if (error) break;
        if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
    }
    if (error) {
        result.error = "cannot list " + inputText + ": " + error.message();
        return result;
    }
    fs::create_directories(output, error);
    if (error) {
        result.error = "cannot create folder " + outputText + ": " + error.message();
        return result;
    }
    for (const fs::path& file : files) {
        if (!packFile(file, output / file.lexically_relative(input), &result.error)) return result;
        ++result.filesPacked;
    }
    result.ok = true;
    return result;
}

}  // namespace velmora
