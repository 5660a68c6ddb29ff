// The shell's command-line parser: one table row per option, each with a small function that checks
// its operand and applies it. A bad operand is returned as a problem and leaves the settings as they were.

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ProjectConfig.h"
#include "shell/ShellSettings.h"

namespace {

/// What the walk collects besides the settings themselves.
struct ParseState {
    std::optional<ProjectConfig::Orientation> orientation;  // applied once every option is read
};

/// Applies one option; answers an empty text on success, otherwise what is wrong with the operand.
using ApplyOption = std::string (*)(ProjectConfig& config, const std::string& operand, ParseState& state);

struct Option {
    const char* name;
    bool takesOperand;
    ApplyOption apply;
};

/// A whole text that is a decimal integer (digits only, an optional leading "-").
std::optional<long long> parseInteger(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

/// A whole text that is a finite decimal number.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string applyWorkdir(ProjectConfig& config, const std::string& dir, ParseState&) {
    if (dir.empty()) return "an empty text is not a folder";
    config.setProjectDir(dir);
    if (config.getWritablePath().empty()) config.setWritablePath(config.getProjectDir());
    return {};
}

std::string applyWritablePath(ProjectConfig& config, const std::string& dir, ParseState&) {
    if (dir.empty()) return "an empty text is not a folder";
    config.setWritablePath(dir);
    return {};
}

std::string applyResolution(ProjectConfig& config, const std::string& size, ParseState&) {
    const std::size_t x = size.find('x');
    if (x == std::string::npos || x == 0) return quoted(size) + " is not a size like 1280x720";
    const auto width = parseInteger(std::string_view(size).substr(0, x));
    const auto height = parseInteger(std::string_view(size).substr(x + 1));
    if (!width || !height) return quoted(size) + " is not a size like 1280x720";
    const auto fits = [](long long side) { return side > 0 && side <= shell::kMaxFrameSide; };
    if (!fits(*width) || !fits(*height)) {
        return quoted(size) + " is not a size from 1x1 to " + std::to_string(shell::kMaxFrameSide) + "x" +
               std::to_string(shell::kMaxFrameSide);
    }
    config.setFrameSize({static_cast<float>(*width), static_cast<float>(*height)});
    return {};
}

std::string applyEntry(ProjectConfig& config, const std::string& file, ParseState&) {
    if (file.empty()) return "an empty text is not a file";
    config.setScriptFile(file);
    return {};
}

std::string applyLandscape(ProjectConfig&, const std::string&, ParseState& state) {
    state.orientation = ProjectConfig::Orientation::Landscape;
    return {};
}

std::string applyPortrait(ProjectConfig&, const std::string&, ParseState& state) {
    state.orientation = ProjectConfig::Orientation::Portrait;
    return {};
}

std::string applyScale(ProjectConfig& config, const std::string& text, ParseState&) {
    const auto scale = parseNumber(text);
    // The bound keeps the scale a float and the zoomed window a size that a screen can hold. The window
    // takes the scale as a float, so it must be above 0 as a float too: a tiny value becomes 0 there.
    if (!scale || *scale > 1000.0 || static_cast<float>(*scale) <= 0.0f)
        return quoted(text) +
               " is not a scale (digits with at most one decimal point, no sign or exponent, " +
               "above 0 and at most 1000)";
    config.setFrameScale(static_cast<float>(*scale));
    return {};
}

std::string applyWriteDebugLog(ProjectConfig& config, const std::string&, ParseState&) {
    config.setWriteDebugLogToFile(true);
    return {};
}

std::string applyConsole(ProjectConfig& config, const std::string&, ParseState&) {
    config.setShowConsole(true);
    return {};
}

std::string applyPosition(ProjectConfig& config, const std::string& text, ParseState&) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return quoted(text) + " is not a position like 100,50";
    const auto x = parseNumber(std::string_view(text).substr(0, comma));
    const auto y = parseNumber(std::string_view(text).substr(comma + 1));
    // Window coordinates are later truncated to integers; keep them inside that range.
    const auto inRange = [](double v) { return v > -1e9 && v < 1e9; };
    if (!x || !y || !inRange(*x) || !inRange(*y)) return quoted(text) + " is not a position like 100,50";
    config.setWindowPosition({static_cast<float>(*x), static_cast<float>(*y)});
    return {};
}

std::string applyDebugger(ProjectConfig& config, const std::string& name, ParseState&) {
    if (name == "none") {
        config.setDebuggerType(ProjectConfig::kDebuggerNone);
    } else if (name == "codeide") {
        config.setDebuggerType(ProjectConfig::kDebuggerCodeIDE);
    } else if (name == "studio") {
        config.setDebuggerType(ProjectConfig::kDebuggerStudio);
    } else {
        return quoted(name) + " is not a debugger (none, codeide, studio)";
    }
    return {};
}

std::string applyAppMenu(ProjectConfig& config, const std::string&, ParseState&) {
    config.setAppMenu(true);
    return {};
}

std::string applyResizeWindow(ProjectConfig& config, const std::string&, ParseState&) {
    config.setResizeWindow(true);
    return {};
}

std::string applyRetinaDisplay(ProjectConfig& config, const std::string&, ParseState&) {
    config.setRetinaDisplay(true);
    return {};
}

std::string applyPort(ProjectConfig& config, const std::string& text, ParseState&) {
    const auto port = parseInteger(text);
    if (!port || *port < 1 || *port > 65535) return quoted(text) + " is not a port from 1 to 65535";
    config.setConsolePort(static_cast<int>(*port));
    return {};
}

std::string applyListen(ProjectConfig& config, const std::string& address, ParseState&) {
    if (address.empty()) return "an empty text is not an address";
    config.setBindAddress(address);
    return {};
}

std::string applySearchPath(ProjectConfig& config, const std::string& list, ParseState&) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(shell::kSearchPathSeparator, start);
        if (end == std::string::npos) end = list.size();
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    if (folders.empty()) return quoted(list) + " names no folder";
    for (const auto& folder : folders) config.addSearchPath(folder);
    return {};
}

constexpr Option kOptions[] = {
    {"-workdir", true, applyWorkdir},
    {"-writable-path", true, applyWritablePath},
    {"-resolution", true, applyResolution},
    {"-entry", true, applyEntry},
    {"-landscape", false, applyLandscape},
    {"-portrait", false, applyPortrait},
    {"-scale", true, applyScale},
    {"-write-debug-log", false, applyWriteDebugLog},
    {"-console", false, applyConsole},
    {"-position", true, applyPosition},
    {"-debugger", true, applyDebugger},
    {"-app-menu", false, applyAppMenu},
    {"-resize-window", false, applyResizeWindow},
    {"-retina-display", false, applyRetinaDisplay},
    {"-port", true, applyPort},
    {"-listen", true, applyListen},
    {"-search-path", true, applySearchPath},
};

const Option* findOption(const std::string& text) {
    for (const auto& option : kOptions) {
        if (text == option.name) return &option;
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> ProjectConfig::parseCommandLine(const std::vector<std::string>& args) {
    std::vector<std::string> problems;
    const auto report = [&problems](std::string text) { problems.push_back(std::move(text)); };

    ParseState state;
    // The whole list is walked: the program's path is no option and is passed over like any other
    // plain text, and a list that lacks it (the defaults alone) still has its first option read.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& text = args[i];
        const Option* option = findOption(text);
        if (option == nullptr) {
            // A text that is not an option may be a project folder given alone; only unknown
            // options are worth a word.
            if (text.size() > 1 && text[0] == '-') report("unknown option " + quoted(text) + ", ignored");
            continue;
        }
        std::string operand;
        if (option->takesOperand) {
            if (i + 1 >= args.size()) {
                report(std::string(option->name) + ": operand missing, ignored");
                break;
            }
            operand = args[++i];
        }
        const std::string problem = option->apply(*this, operand, state);
        if (!problem.empty()) report(std::string(option->name) + ": " + problem + ", ignored");
    }
    if (state.orientation) setOrientation(*state.orientation);
    return problems;
}
