// The hostile-script test: the real program runs a main script that finds every native function the
// program and its engine registered (by walking the global table and its class tables, so classes and
// globals added later are covered without a change here) and calls each with hostile values and wrong
// counts. Built with the address and undefined-behaviour sanitizers it fails on any report; in every
// build it fails on a crash, a hang or an unfinished walk.
//
// Some registered functions remove folders, write files, open the desktop's file manager, show message
// boxes or start transfers. The run is made harmless by construction rather than by a list of names:
//   - the program is a copy in a fresh temporary folder, and the project folder (the working directory
//     the program changes into), the writable path, HOME and TMPDIR all lie in fresh temporary folders;
//     no hostile value names an existing file or folder;
//   - PATH names an empty folder, so nothing the program tries to start (xdg-open) can be found;
//   - the program runs in a network namespace of its own when the system allows one, where no interface
//     but an unconfigured loopback exists; every proxy variable names a closed port of 127.0.0.1 in any
//     case, and hostile values are never addresses or URLs;
//   - the run has a deadline; a program still running then is killed and the test fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LoopbackAddresses.h"
#include "ProgramProcess.h"
#include "TestProject.h"
#include "lua/LuaHeaders.h"

namespace program_test {
namespace {

// The walk makes a few hundred thousand calls; a sanitizer build on two busy cores needs its time.
constexpr Seconds kWalkDeadline{480.0};

// Functions the walk never calls, each with its reason. Only calls that by design block or run without
// end belong here.
const std::vector<std::string> kNeverCalled = {
    // None yet: no registered function blocks by design.
};

// What a plain Lua state with the binding library has before the program registers anything: its
// globals (the language's own), and the event functions the binding library puts into every class table.
// Lua calls those events itself, always with a value of the class; the walk reaches them through
// operators on objects instead of calling them with hostile arguments. A class that registers a method
// of the same name (a metamethod of its own) replaces the library's event, and the operators reach it.
struct LuaBaseline {
    std::vector<std::string> globals;
    std::vector<std::string> classEvents;
};

LuaBaseline luaBaseline() {
    LuaBaseline baseline;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) baseline.globals.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_usertype(L, "probe.Probe");
    tolua_cclass(L, "Probe", "probe.Probe", "", nullptr);
    lua_getfield(L, -1, "Probe");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1))
            baseline.classEvents.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_close(L);
    return baseline;
}

std::string jsonList(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (const std::string& text : texts) {
        if (json.size() > 1) json += ", ";
        json += "\"" + text + "\"";
    }
    return json + "]";
}

// The prefix that runs the program in a network namespace of its own, when the system allows one: the
// `unshare` tool, as root or through a user namespace, starting the program in `workingDir`. Empty when
// neither works (the program then starts in the test's folder and changes into its project folder).
std::vector<std::string> isolatedNetworkPrefix(const TestProject& scratch, const std::string& workingDir) {
    const char* const tool = "/usr/bin/unshare";
    if (::access(tool, X_OK) != 0) return {};
    const std::string wd = "--wd=" + workingDir;
    const std::vector<std::vector<std::string>> forms = {{tool, "--net", wd, "--"},
                                                         {tool, "--net", "--map-root-user", wd, "--"}};
    for (const auto& form : forms) {
        std::vector<std::string> arguments(form.begin() + 1, form.end());
        arguments.push_back("/bin/true");
        ProgramProcess probe(tool, arguments, {}, scratch.path("probe.log"));
        if (probe.started() && probe.waitForExit(Seconds(20.0)) && probe.exitedNormally() &&
            probe.exitCode() == 0)
            return form;
    }
    return {};
}

// The end of the program's output for a test message: hostile values of a megabyte end up in log lines.
std::string tailWithShortLines(const std::string& output) {
    std::string text;
    size_t begin = 0;
    while (begin < output.size()) {
        size_t end = output.find('\n', begin);
        if (end == std::string::npos) end = output.size();
        text += output.substr(begin, std::min<size_t>(end - begin, 300));
        text += end - begin > 300 ? "...\n" : "\n";
        begin = end + 1;
    }
    return text.substr(text.size() > 20000 ? text.size() - 20000 : 0);
}

bool hasSanitizerReport(const std::string& output) {
    for (const char* mark :
         {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"}) {
        if (output.find(mark) != std::string::npos) return true;
    }
    return false;
}

TEST(HostileScripts, EveryRegisteredFunctionSurvivesHostileValuesAndCounts) {
    TestProject programFolder;  // the program's own folder: a copy, with nothing beside it
    TestProject home;           // HOME, TMPDIR and the empty PATH folder
    TestProject project;        // the project folder and the writable path
    const std::string program = programFolder.path("velmora");
    std::filesystem::copy_file(VELMORA_BINARY, program);
    std::filesystem::create_directories(home.path("empty-path"));

    const LuaBaseline baseline = luaBaseline();
    ASSERT_FALSE(baseline.classEvents.empty());
    project.writeConfig(R"({"test": {"standard": )" + jsonList(baseline.globals) + R"(, "events": )" +
                        jsonList(baseline.classEvents) + R"(, "skip": )" + jsonList(kNeverCalled) +
                        R"(, "progress": "progress.txt"}})");
    project.setMain(testScript("hostile.lua"));

    const std::string proxy = "http://127.0.0.1:" + std::to_string(quorlink_test::closedLoopbackPort());
    const std::map<std::string, std::string> environment = {
        {"PATH", home.path("empty-path")},
        {"HOME", home.dir()},
        {"TMPDIR", home.dir()},
        {"XDG_CONFIG_HOME", home.dir()},
        {"XDG_DATA_HOME", home.dir()},
        {"XDG_CACHE_HOME", home.dir()},
        {"http_proxy", proxy},
        {"https_proxy", proxy},
        {"HTTPS_PROXY", proxy},
        {"ftp_proxy", proxy},
        {"all_proxy", proxy},
        {"ALL_PROXY", proxy},
        {"no_proxy", ""},
        {"NO_PROXY", ""},
    };

    std::vector<std::string> command = isolatedNetworkPrefix(home, project.dir());
    const bool isolated = !command.empty();
    command.push_back(program);
    for (const std::string& argument : project.arguments()) command.push_back(argument);
    const std::string tool = command.front();
    command.erase(command.begin());

    ProgramProcess run(tool, command, environment, project.path("velmora.log"));
    ASSERT_TRUE(run.started());
    const bool ended = run.waitForExit(kWalkDeadline);
    if (!ended) run.kill();
    const std::string output = run.output();
    const std::string last = test_support::readFile(project.writable() + "/progress.txt");
    const std::string report = "network isolated: " + std::string(isolated ? "yes" : "no") +
                               "\nlast function called: " + last + "\n" + describeEnd(run) +
                               "\n--- program output (end, long lines cut) ---\n" +
                               tailWithShortLines(output);

    ASSERT_TRUE(ended) << "the walk did not end in time\n" << report;
    EXPECT_FALSE(hasSanitizerReport(output)) << report;
    EXPECT_EQ(describeEnd(run), "exit 0") << report;
    EXPECT_EQ(last, "done") << report;

    rapidjson::Document results;
    ASSERT_TRUE(project.readResults(&results)) << report;
    ASSERT_TRUE(results.HasMember("done") && results["done"].IsBool() && results["done"].GetBool()) << report;
    ASSERT_TRUE(results.HasMember("names") && results["names"].IsArray()) << report;
    std::set<std::string> names;
    for (const auto& name : results["names"].GetArray()) names.insert(name.GetString());
    // The walk found the program's classes and globals, and the engine's, by itself.
    for (const char* expected : {"Integer64.getstring", "CCmd_Data.pushscore", "CClientSocket.relaseSocket",
                                 "CirCleBy.create", "createSpriteWithBMPFile", "captureScreenWithArea",
                                 "cc.Node.addChild", "cc.Director.getInstance"}) {
        EXPECT_EQ(names.count(expected), 1u) << expected << " was not called";
    }
    std::cout << "hostile walk: " << results["functions"].GetInt() << " functions of "
              << results["classes"].GetInt() << " classes and the globals, " << results["calls"].GetInt()
              << " calls, " << results["objects"].GetInt()
              << " objects; network isolated: " << (isolated ? "yes" : "no") << std::endl;
}

}  // namespace
}  // namespace program_test
