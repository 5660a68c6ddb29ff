// velmora-pack INPUT OUTPUT [--config config.json]
// Packs plain files into the encrypted asset form that the program reads for scripts and Spine files.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Packer.h"
#include "lua/AssetSettings.h"

namespace {

// Printed to stdout for --help, and to stderr with exit code 2 when there are not exactly two
// paths.
constexpr const char* kUsage =
    "usage: velmora-pack INPUT OUTPUT [--config config.json]\n"
    "\n"
    "Packs plain files into the encrypted asset form that velmora reads for Lua scripts and Spine\n"
    "atlas and skeleton files.\n"
    "  INPUT a file    OUTPUT is the packed file.\n"
    "  INPUT a folder  every file of the tree is packed to the same relative path under OUTPUT.\n"
    "  --config FILE   take the asset key from the \"asset_key\" field of a project's config.json\n"
    "                  (16 printable ASCII characters); without it the built-in key is used.\n"
    "  --help          show this text.\n"
    "The input is never overwritten: the same path, or one folder inside the other, is refused.\n";

// Runtime failures exit with 1, which keeps 2 apart for a wrong number of paths.
int fail(const std::string& message) {
    std::fprintf(stderr, "velmora-pack: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    std::string configPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help exits 0 as soon as it is reached, so the arguments after it are never checked.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--config") {
            if (i + 1 >= argc) return fail("--config needs a file name");
            configPath = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return fail("unknown option " + arg + " (see --help)");
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // The config is read and applied before any packing, so an unreadable file or a rejected key
    // stops the run with nothing written.
    if (!configPath.empty()) {
        std::ifstream in(configPath, std::ios::binary);
        if (!in) return fail("cannot read " + configPath);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!velmora::applyAssetKeyFromConfigJson(text, &error)) return fail(configPath + ": " + error);
    }

    const velmora::PackResult result = velmora::packPath(paths[0], paths[1]);
    if (!result.ok) return fail(result.error);
    // The count is pluralised: "1 file", but "0 files" and "2 files".
    std::printf("velmora-pack: packed %d file%s\n", result.filesPacked, result.filesPacked == 1 ? "" : "s");
    return 0;
}
