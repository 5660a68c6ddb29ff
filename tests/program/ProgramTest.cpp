// End-to-end tests of the real `velmora` program: each test packs a project into a temporary folder,
// starts the program on it under the display (Xvfb on CI) with its own writable path, and judges what
// the scripts wrote, what the program printed and how it ended. Servers are loopback test servers on
// 127.0.0.1; every wait has a deadline of seconds and every child is killed when it overruns.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeepJson.h"
#include "LoopbackAddresses.h"
#include "LoopbackServer.h"
#include "ProgramProcess.h"
#include "TestProject.h"
#include "X11Window.h"
#include "lua/AssetSettings.h"

namespace program_test {
namespace {

// Generous: CI may run these on two busy cores under the sanitizers.
constexpr Seconds kRunTimeout{60.0};
constexpr Seconds kWait{30.0};

using Environment = std::map<std::string, std::string>;

std::string programPath() {
    return VELMORA_BINARY;
}

// Polls `condition` until it holds or `timeout` passes; bounded in count too.
template <typename Condition>
bool waitFor(Condition condition, Seconds timeout = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int round = 0; round < 100000; ++round) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One run of the program on a project, ended by the test's deadline at the latest.
class ProgramRun {
public:
    ProgramRun(const TestProject& project, const std::vector<std::string>& arguments,
               const Environment& environment = {}, const std::string& program = programPath(),
               const std::string& workingFolder = std::string())
        : process(program, arguments, environment, project.path("velmora.log"), workingFolder) {}

    // Waits for the program to end by itself; a program still running at the deadline is killed.
    bool finish(Seconds timeout = kRunTimeout) {
        if (process.waitForExit(timeout)) return true;
        process.kill();
        return false;
    }

    // The program's window, once it shows (0 when it does not within the wait).
    unsigned long window() {
        unsigned long found = 0;
        waitFor([&] {
            found = findWindowOfProcess(process.pid());
            return found != 0 || !process.running();
        });
        return found;
    }

    std::string report() { return describeEnd(process) + "\n--- program output ---\n" + process.output(); }

    ProgramProcess process;
};

// --- Bytes as the server writes and expects them ---------------------------------------------------

struct Bytes {
    std::vector<uint8_t> data;

    Bytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& le(uint64_t v, int size) {
        for (int i = 0; i < size; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return le(bits, 4);
    }
    Bytes& f64(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return le(bits, 8);
    }
    // UTF-16LE code units, zero-padded to `units`.
    Bytes& utf16(const std::u16string& text, size_t units) {
        for (size_t i = 0; i < units; ++i) le(i < text.size() ? text[i] : 0, 2);
        return *this;
    }
};

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Packets the program sent, without the heartbeats a slow run may add.
std::vector<quorlink_test::ServerPacket> packetsWithoutHeartbeats(
    const quorlink_test::LoopbackServer& server) {
    std::vector<quorlink_test::ServerPacket> packets;
    for (const auto& packet : server.packets(0)) {
        if (!(packet.mainCmd == 0 && packet.subCmd == 1)) packets.push_back(packet);
    }
    return packets;
}

std::string member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject() || !object.HasMember(name)) return "<missing>";
    const rapidjson::Value& value = object[name];
    if (value.IsString()) return value.GetString();
    if (value.IsBool()) return value.GetBool() ? "true" : "false";
    if (value.IsInt64()) return std::to_string(value.GetInt64());
    if (value.IsNumber()) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.17g", value.GetDouble());
        return text;
    }
    return "<other>";
}

// --- Scripts and a server -------------------------------------------------------------------------

TEST(Program, ScriptsTalkToALoopbackServerThroughEveryFieldType) {
    quorlink_test::LoopbackServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    TestProject project;
    project.writeConfig(R"({"test": {"host": "127.0.0.1", "port": )" + std::to_string(server.port()) + "}}");
    project.setMain(testScript("network.lua"));

    ProgramRun run(project, project.arguments());
    ASSERT_TRUE(run.process.started());

    // The validation packet, then the script's command.
    ASSERT_TRUE(waitFor([&] {
        return packetsWithoutHeartbeats(server).size() >= 2 || !run.process.running();
    })) << run.report();
    const auto sent = packetsWithoutHeartbeats(server);
    ASSERT_GE(sent.size(), 2u) << run.report();
    EXPECT_EQ(sent[0].mainCmd, 0);
    EXPECT_EQ(sent[0].subCmd, 2);
    EXPECT_EQ(hex(sent[0].payload), hex(Bytes().utf16(u"program-test \u2713", 64).data));
    EXPECT_EQ(sent[1].mainCmd, 300);
    EXPECT_EQ(sent[1].subCmd, 7);
    const Bytes command = Bytes()
                              .u8(1)
                              .u8(200)
                              .le(65000, 2)
                              .le(static_cast<uint16_t>(-1234), 2)
                              .le(static_cast<uint32_t>(-123456789), 4)
                              .le(4000000000u, 4)
                              .f32(1.5f)
                              .f64(-2.25)
                              .le(static_cast<uint64_t>(-9007199254740999LL), 8)
                              .le(9007199254740993ULL, 8)
                              .utf16(u"Gr\u00fc\u00dfe \u2713", 10);
    EXPECT_EQ(hex(sent[1].payload), hex(command.data));

    // Two packets back, then the server closes.
    const Bytes answer = Bytes()
                             .u8(1)
                             .u8(0xAB)
                             .le(0xFEDC, 2)
                             .le(static_cast<uint16_t>(-2), 2)
                             .le(static_cast<uint32_t>(-2147483647), 4)
                             .le(3000000000u, 4)
                             .f32(0.25f)
                             .f64(123.125)
                             .le(static_cast<uint64_t>(INT64_MIN + 1), 8)
                             .le(9007199254740993ULL, 8)
                             .utf16(u"h\u00e9llo", 6)
                             .utf16(u"end", 3);
    server.sendPacket(0, 20, 1, answer.data);
    server.sendPacket(0, 20, 2, {});
    server.closeConnection(0);

    ASSERT_TRUE(run.finish()) << run.report();
    EXPECT_TRUE(run.process.exitedNormally()) << run.report();
    EXPECT_EQ(run.process.exitCode(), 0) << run.report();

    rapidjson::Document results;
    ASSERT_TRUE(project.readResults(&results)) << run.report();
    EXPECT_EQ(member(results, "timeout"), "<missing>") << run.report();
    EXPECT_EQ(member(results, "connectStarted"), "true");
    ASSERT_TRUE(results.HasMember("events") && results["events"].IsArray()) << run.report();
    const auto& events = results["events"];
    ASSERT_EQ(events.Size(), 4u) << run.report();

    // Connected: an empty growable buffer.
    EXPECT_EQ(member(events[0], "main") + "," + member(events[0], "sub") + "," + member(events[0], "len"),
              "0,1,0");
    EXPECT_EQ(member(events[0], "sent"), "true");

    // The packet with every field type, read in order from position 0.
    const auto& data = events[1];
    EXPECT_EQ(member(data, "main") + "," + member(data, "sub"), "20,1");
    EXPECT_EQ(member(data, "len"), std::to_string(answer.data.size()));
    EXPECT_EQ(member(data, "pos"), "0");
    EXPECT_EQ(member(data, "bool"), "true");
    EXPECT_EQ(member(data, "byte"), "171");
    EXPECT_EQ(member(data, "word"), "65244");
    EXPECT_EQ(member(data, "short"), "-2");
    EXPECT_EQ(member(data, "int"), "-2147483647");
    EXPECT_EQ(member(data, "dword"), "3000000000");
    EXPECT_EQ(member(data, "float"), "0.25");
    EXPECT_EQ(member(data, "double"), "123.125");
    EXPECT_EQ(member(data, "score1"), "-9223372036854775807");
    EXPECT_EQ(member(data, "score2"), "9007199254740993");
    EXPECT_EQ(member(data, "text"), "h\xc3\xa9llo");
    EXPECT_EQ(member(data, "rest"), "end");
    EXPECT_EQ(member(data, "after"), "true");

    // The empty packet, then the server's closing as the error event with code 0.
    EXPECT_EQ(member(events[2], "main") + "," + member(events[2], "sub") + "," + member(events[2], "len"),
              "20,2,0");
    EXPECT_EQ(member(events[3], "main") + "," + member(events[3], "sub"), "0,2");
    EXPECT_EQ(member(events[3], "code"), "0");
}

// --- Start-up and its faults ----------------------------------------------------------------------

// Scripts that end the launch, and scripts that let it go on into the loop. Each main script marks that
// it ran, then schedules a frame step that ends the program: it runs only when the launch went on. A
// launch that stops says so in one console line after the one naming the main script, with the value
// the engine read from the script's result.
TEST(Program, TheMainScriptsResultDecidesTheLaunch) {
    struct Case {
        const char* result;
        const char* read;  // the value read from a result that stops the launch; null: it goes on
    };
    const Case cases[] = {
        {"true", "1"},      {"1", "1"},     {"'3'", "3"},     {"-1", "-1"},    {"nil", nullptr},
        {"false", nullptr}, {"0", nullptr}, {"0.5", nullptr}, {"{}", nullptr},
    };
    const std::string stops = "AppDelegate: the launch stops";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("main script returns ") + c.result);
        const bool launches = c.read == nullptr;
        TestProject project;
        project.setMain(std::string(R"(
            local t = require "base.src.testlib"
            t.results.mainRan = true
            t.write()
            t.everyFrame(function() t.results.frameRan = true; t.finish(); return true end)
            return )") + c.result);
        ProgramRun run(project, project.arguments());
        ASSERT_TRUE(run.finish()) << run.report();
        ASSERT_TRUE(run.process.exitedNormally()) << run.report();
        EXPECT_EQ(run.process.exitCode(), launches ? 0 : 1) << run.report();
        rapidjson::Document results;
        ASSERT_TRUE(project.readResults(&results)) << run.report();
        EXPECT_EQ(member(results, "mainRan"), "true");
        EXPECT_EQ(member(results, "frameRan"), launches ? "true" : "<missing>");

        const std::string output = run.process.output();
        const size_t stop = output.find(stops);
        EXPECT_EQ(stop == std::string::npos, launches) << output;
        if (launches) continue;
        EXPECT_EQ(output.find(stops + ": base/src/main.lua returned a value read as " + c.read +
                              " (true or a non-zero integer ends the launch)\n"),
                  stop)
            << output;
        EXPECT_EQ(output.find(stops, stop + 1), std::string::npos) << output;
        EXPECT_LT(output.find("AppDelegate: main script " + project.dir() + "/base/src/main.lua\n"), stop)
            << output;
    }
}

// A main script that cannot run leaves start-up going on: the program runs its loop until its window
// is closed, and then ends with 0 (a refused launch would end at once with 1).
TEST(Program, AMainScriptThatCannotRunLeavesTheProgramRunningUntilTheWindowCloses) {
    struct Case {
        const char* name;
        const char* source;  // null: no main script; "plain:" prefix: stored without packing
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", "plain:"},
        {"not in the packed form", "plain:return true"},
        {"not loadable", "return (("},
        {"raising an error", "error('main script fails on purpose')\nreturn 1"},
    };
    // The program runs from a copy in a folder of its own: beside the built program lies the demo, whose
    // main script would be found where the project has none.
    TestProject programFolder;
    const std::string program = programFolder.path("velmora");
    std::filesystem::copy_file(programPath(), program);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("main script ") + c.name);
        TestProject project;
        if (c.source != nullptr && std::strncmp(c.source, "plain:", 6) == 0) {
            project.writePlain("base/src/main.lua", c.source + 6);
        } else if (c.source != nullptr) {
            project.setMain(c.source);
        }
        ProgramRun run(project, project.arguments(), {}, program);
        const unsigned long window = run.window();
        ASSERT_NE(window, 0u) << run.report();
        EXPECT_EQ(windowTitle(window), "Lumesca");
        ASSERT_TRUE(requestClose(window));
        ASSERT_TRUE(run.finish()) << run.report();
        EXPECT_TRUE(run.process.exitedNormally()) << run.report();
        EXPECT_EQ(run.process.exitCode(), 0) << run.report();

        // The console tells what happened to the main script, by its full path.
        const std::string output = run.process.output();
        const std::string main = project.dir() + "/base/src/main.lua";
        if (c.source == nullptr) {
            EXPECT_NE(output.find("no main script base/src/main.lua found in the project folder " +
                                  project.dir() + "/\n"),
                      std::string::npos)
                << output;
        } else {
            EXPECT_NE(output.find("main script " + main + "\n"), std::string::npos) << output;
        }
        if (c.source != nullptr && std::strcmp(c.name, "raising an error") != 0) {
            EXPECT_NE(output.find("cannot load " + main), std::string::npos) << output;
        }
    }
}

TEST(Program, IconifyAndRestoreReachTheBackgroundCallback) {
    TestProject project;
    project.setMain(R"(
        local t = require "base.src.testlib"
        t.results.calls = {}
        t.results.set = setbackgroundcallback(function(inForeground)
            table.insert(t.results.calls, inForeground)
            t.write()
        end)
        t.write()
    )");
    ProgramRun run(project, project.arguments());
    const unsigned long window = run.window();
    ASSERT_NE(window, 0u) << run.report();

    const auto calls = [&] {
        rapidjson::Document results;
        if (!project.readResults(&results) || !results.HasMember("calls")) return std::string("?");
        // An empty Lua table is written as an empty JSON object.
        if (results["calls"].IsObject() && results["calls"].MemberCount() == 0) return std::string();
        if (!results["calls"].IsArray()) return std::string("?");
        std::string text;
        for (const auto& call : results["calls"].GetArray())
            text += call.IsBool() && call.GetBool() ? "T" : "F";
        return text;
    };
    ASSERT_TRUE(waitFor([&] { return calls() == ""; })) << run.report();
    ASSERT_TRUE(setIconified(window, true));
    EXPECT_TRUE(waitFor([&] { return calls() == "F"; })) << calls() << "\n" << run.report();
    ASSERT_TRUE(setIconified(window, false));
    EXPECT_TRUE(waitFor([&] { return calls() == "FT"; })) << calls() << "\n" << run.report();

    rapidjson::Document results;
    ASSERT_TRUE(project.readResults(&results));
    EXPECT_EQ(member(results, "set"), "true");
    ASSERT_TRUE(requestClose(window));
    ASSERT_TRUE(run.finish()) << run.report();
    EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
}

// The writable folder is made at start with its missing parents, so that a script's files written there
// (a store value, a screen capture under a relative name) are there afterwards. A folder that cannot be
// made is reported and does not stop the program: writes there fail, the rest works.
TEST(Program, TheWritableFolderIsMadeAtStartOrReported) {
    struct Case {
        const char* name;
        const char* writable;  // inside the project folder
        bool made;
        const char* message;  // the console line, after the folder's path
    };
    const Case cases[] = {
        {"missing parents", "not/yet/there/w", true, "shell: made the writable folder "},
        {"a file in the way", "blocker/w", false, "shell: cannot make the writable folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProject project;
        project.writePlain("blocker", "a file where the writable folder would go");
        const std::string writable = project.path(c.writable);
        project.setMain(R"(
            local t = require "base.src.testlib"
            local files = cc.FileUtils:getInstance()
            local function finish()
                t.write("./")
                cc.Director:getInstance():endToLua()
            end
            local path = files:getWritablePath()
            t.results.writable = path
            local probe = io.open(path .. "probe", "wb")
            t.results.canWrite = probe ~= nil
            if probe then probe:close() end
            saveByEncrypt("settings.plist", "player", "Ada")
            t.results.stored = readByDecrypt("settings.plist", "player")
            captureScreenWithArea({x = 0, y = 0, width = 4, height = 4}, "saved.png", function(ok, saved)
                t.results.saved = ok
                t.results.path = saved
                t.results.readBack = files:isFileExist(saved)
                finish()
            end)
            t.everyFrame(function(_, frame)
                if frame < 1200 then return false end
                t.results.timeout = true
                finish()
                return true
            end)
        )");
        ProgramRun run(project,
                       {"-workdir", project.dir(), "-writable-path", writable, "-resolution", "320x200"});
        ASSERT_TRUE(run.finish()) << run.report();
        EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
        const std::string line = c.message + writable + "/" + (c.made ? "\n" : ": Not a directory\n");
        EXPECT_NE(run.process.output().find(line), std::string::npos) << run.report();

        rapidjson::Document results;
        ASSERT_TRUE(project.readResults(&results, project.path("results.json"))) << run.report();
        const std::string made = c.made ? "true" : "false";
        EXPECT_EQ(member(results, "timeout"), "<missing>");
        EXPECT_EQ(member(results, "writable"), writable + "/");
        EXPECT_EQ(member(results, "canWrite"), made);
        EXPECT_EQ(member(results, "stored"), c.made ? "Ada" : "");
        EXPECT_EQ(std::filesystem::is_regular_file(writable + "/settings.plist"), c.made);
        EXPECT_EQ(member(results, "saved"), made) << run.report();
        EXPECT_EQ(member(results, "path"), writable + "/saved.png");
        EXPECT_EQ(member(results, "readBack"), made);
        EXPECT_EQ(std::filesystem::is_regular_file(writable + "/saved.png"), c.made);
    }
}

// A script reports an error with a message box titled "lua_src_error"; g_LuaErrorHandle then decides
// whether the loop goes on. The box is shown in the first frame by the first of two per-frame functions:
// when the handler ends the loop, the call still returns, the second function still runs in that frame,
// no further frame runs and the program ends with the loop's result. Otherwise the script ends the
// program itself in its third frame. The runs are started together and awaited one by one.
TEST(Program, AScriptErrorBoxAsksGLuaErrorHandleWhetherToGoOn) {
    struct Case {
        const char* handler;  // the definition of g_LuaErrorHandle (empty: none)
        const char* title;
        bool consulted;
        bool keepsRunning;
    };
    const Case cases[] = {
        {"return 1", "lua_src_error", true, true},
        {"return '1'", "lua_src_error", true, true},
        {"return true", "lua_src_error", true, true},
        {"return 2", "lua_src_error", true, false},
        {"return nil", "lua_src_error", true, false},
        {"error('handler fails on purpose')", "lua_src_error", true, false},
        // A box the handler shows of its own is not asked about again.
        {"nativeMessageBox('from the handler', 'lua_src_error') return 1", "lua_src_error", true, true},
        {"nativeMessageBox('from the handler', 'lua_src_error') return 2", "lua_src_error", true, false},
        {nullptr, "lua_src_error", false, false},
        {"return 2", "Lumesca", false, true},
    };
    std::vector<std::unique_ptr<TestProject>> projects;
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const Case& c : cases) {
        auto project = std::make_unique<TestProject>();
        const std::string handler = c.handler == nullptr
                                        ? ""
                                        : std::string(
                                              "function g_LuaErrorHandle()\n"
                                              "    t.results.asked = t.results.asked + 1\n    ") +
                                              c.handler + "\nend\n";
        project->setMain(std::string(R"(
            t = require "base.src.testlib"
            t.results.asked = 0
            t.deadline(10)
            )") + handler +
                         R"(
            t.everyFrame(function(_, frame)
                t.results.lastFrame = frame
                if frame == 1 then
                    t.results.given = nativeMessageBox("script failed", ")" +
                         c.title + R"(")
                    t.results.returned = true
                elseif frame == 3 then
                    t.finish()
                    return true
                end
            end)
            t.everyFrame(function(_, frame)
                if frame == 1 then t.results.sameFrameAfterBox = t.results.returned == true end
                t.write()
            end)
        )");
        runs.push_back(std::make_unique<ProgramRun>(*project, project->arguments()));
        projects.push_back(std::move(project));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        ProgramRun& run = *runs[i];
        SCOPED_TRACE(std::string("title ") + c.title +
                     ", g_LuaErrorHandle: " + (c.handler ? c.handler : "none"));
        ASSERT_TRUE(run.finish()) << run.report();
        EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
        const std::string output = run.process.output();
        EXPECT_NE(output.find(std::string(c.title) + ": script failed\n"), std::string::npos) << output;
        const bool reported = std::strcmp(c.title, "lua_src_error") == 0;
        EXPECT_EQ(output.find("lua_error\n") != std::string::npos, reported) << output;

        rapidjson::Document results;
        ASSERT_TRUE(projects[i]->readResults(&results)) << run.report();
        EXPECT_EQ(member(results, "timeout"), "<missing>");
        EXPECT_EQ(member(results, "asked"), c.consulted ? "1" : "0");
        EXPECT_EQ(member(results, "given"), c.title);
        EXPECT_EQ(member(results, "returned"), "true");
        EXPECT_EQ(member(results, "sameFrameAfterBox"), "true");
        EXPECT_EQ(member(results, "lastFrame"), c.keepsRunning ? "3" : "1");
    }
}

// A message box shown by a script's finaliser while the Lua state closes at exit, after the loop has
// ended, changes nothing: the box is written and the program ends with the loop's result.
TEST(Program, AScriptErrorBoxAfterTheLoopIsHarmless) {
    TestProject project;
    project.setMain(R"(
        local t = require "base.src.testlib"
        function g_LuaErrorHandle() print("g_LuaErrorHandle asked at exit") return 1 end
        atExit = newproxy(true)
        getmetatable(atExit).__gc = function() nativeMessageBox("closing", "lua_src_error") end
        t.everyFrame(function() t.finish(); return true end)
    )");
    ProgramRun run(project, project.arguments());
    ASSERT_TRUE(run.finish()) << run.report();
    EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
    const std::string output = run.process.output();
    EXPECT_NE(output.find("lua_src_error: closing\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("asked at exit"), std::string::npos) << output;
}

// Runs the program on `project` with -write-debug-log until it ends by itself with 0; gives its console
// output.
void runWithDebugLog(const TestProject& project, std::string* output) {
    std::vector<std::string> arguments = project.arguments();
    arguments.push_back("-write-debug-log");
    ProgramRun run(project, arguments);
    ASSERT_TRUE(run.finish()) << run.report();
    EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
    *output = run.process.output();
}

// A script's print, and the line of a message box a script shows, are lines of the engine's log: in the
// console (once) and, with -write-debug-log, in debug.log, between the engine's lines before them (the
// main script's name) and after them (the error the script raises next).
TEST(Program, ScriptPrintsJoinTheEngineLogAndTheDebugLog) {
    TestProject project;
    project.setMain(R"(
        local t = require "base.src.testlib"
        t.everyFrame(function() t.finish(); return true end)
        function g_LuaErrorHandle() return 1 end
        print("script line", 42, nil, true, setmetatable({}, {__tostring = function() return "object" end}))
        print()
        nativeMessageBox("script failed", "lua_src_error")
        error("after the print")
    )");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runWithDebugLog(project, &output));

    const std::string before = "AppDelegate: main script " + project.dir() + "/base/src/main.lua\n";
    const std::string printed = "script line\t42\tnil\ttrue\tobject\n\n";
    const std::string box = "lua_src_error: script failed\n";
    const std::string after = "[LUA ERROR] ";
    const std::string debugLog = test_support::readFile(project.path("debug.log"));
    for (const std::string& text : {output, debugLog}) {
        const size_t line = text.find(printed);
        ASSERT_NE(line, std::string::npos) << text;
        EXPECT_NE(text.rfind(before, line), std::string::npos) << text;
        const size_t boxLine = text.find(box, line);
        ASSERT_NE(boxLine, std::string::npos) << text;
        EXPECT_NE(text.find(after, boxLine), std::string::npos) << text;
        EXPECT_NE(text.find("after the print", boxLine), std::string::npos) << text;
    }
    // The console (standard output and error together) has the box's line once.
    EXPECT_EQ(output.find(box, output.find(box) + 1), std::string::npos) << output;
    EXPECT_NE(debugLog.find("project folder: " + project.dir() + "/\n"), std::string::npos) << debugLog;
}

// A -workdir that is no folder, or one without a main script, is named, and so is the main script that
// runs instead (the demo beside the program, which ends itself after a few frames here).
TEST(Program, AProjectFolderWithoutAMainScriptIsReported) {
    TestProject project;
    project.writePlain("a-file", "not a folder");
    const std::string demo =
        std::filesystem::path(programPath()).parent_path().string() + "/base/src/main.lua";
    struct Case {
        const char* name;
        std::string workdir;
        const char* problem;  // what the shell says of the folder, or null
    };
    const Case cases[] = {
        {"empty folder", project.dir(), nullptr},
        {"missing folder", project.path("missing"), " does not exist"},
        {"a file", project.path("a-file"), " is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run(
            project, {"-workdir", c.workdir, "-writable-path", project.writable(), "-resolution", "320x200"},
            {{"VELMORA_DEMO_FRAMES", "3"},
             {"VELMORA_DEMO_PORT", std::to_string(quorlink_test::closedLoopbackPort())}});
        ASSERT_TRUE(run.finish()) << run.report();
        EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
        const std::string output = run.process.output();
        if (c.problem != nullptr) {
            EXPECT_NE(output.find("shell: the project folder " + c.workdir + "/" + c.problem),
                      std::string::npos)
                << output;
        }
        EXPECT_NE(
            output.find("no main script base/src/main.lua found in the project folder " + c.workdir + "/\n"),
            std::string::npos)
            << output;
        EXPECT_NE(output.find("main script " + demo + " (found in the search paths)\n"), std::string::npos)
            << output;
    }
}

// config.json: missing or broken gives the shell's defaults with a message; its asset key, when valid,
// is the key the scripts are read with; an invalid one is reported and the built-in key stays. A file
// nested a million levels deep is read without recursion by both readers of it.
TEST(Program, ConfigJsonIsReadOrReplacedByDefaults) {
    const std::string deepConfig = test_support::objectWithNestedArrays("levels");
    struct Case {
        const char* name;
        const char* config;   // null: no config.json
        const char* packKey;  // the key the scripts are packed with; null: the built-in one
        const char* message;  // a text the program must print
    };
    const Case cases[] = {
        {"missing", nullptr, nullptr, "using the shell's defaults"},
        {"not JSON", "{ this is not json", nullptr, "using the shell's defaults"},
        {"with an asset key", R"({"asset_key": "k3Y-of-16-chars!"})", "k3Y-of-16-chars!", "project folder:"},
        {"with a bad asset key", R"({"asset_key": "short"})", nullptr, "\"asset_key\" must be"},
        {"nested a million levels deep", deepConfig.c_str(), nullptr, "project folder:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("config.json ") + c.name);
        TestProject project;
        if (c.config != nullptr) project.writeConfig(c.config);
        if (c.packKey != nullptr) {
            ASSERT_TRUE(velmora::applyAssetKeyOverride(c.packKey));
        }
        project.setMain(R"(
            local t = require "base.src.testlib"
            t.results.size = cc.Director:getInstance():getVisibleSize()
            t.everyFrame(function() t.finish(); return true end)
        )");
        velmora::resetAssetKeyToDefault();
        ProgramRun run(project, project.arguments());
        ASSERT_TRUE(run.finish()) << run.report();
        EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
        EXPECT_NE(run.process.output().find(c.message), std::string::npos) << run.report();
        EXPECT_EQ(run.process.output().find("k3Y-of-16-chars!"), std::string::npos) << "the key was printed";
        rapidjson::Document results;
        ASSERT_TRUE(project.readResults(&results)) << run.report();
        ASSERT_TRUE(results.HasMember("size"));
        EXPECT_EQ(member(results["size"], "width") + "x" + member(results["size"], "height"), "320x200");
    }
}

// Without a project folder the scripts beside the program run, read with the asset key of the config.json
// beside the program, or with the built-in key when there is none there: never with the key of the
// working folder's config.json. The console says that there is no project folder.
TEST(Program, WithoutAProjectFolderTheAssetKeyComesFromBesideTheProgram) {
    const char* const programKeys[] = {nullptr, "Key-beside-prog!"};  // null: no config.json there
    for (const char* programKey : programKeys) {
        SCOPED_TRACE(programKey != nullptr ? "a key beside the program"
                                           : "no config.json beside the program");
        TestProject programFolder;
        const std::string program = programFolder.path("velmora");
        std::filesystem::copy_file(programPath(), program);
        if (programKey != nullptr) {
            programFolder.writeConfig(std::string(R"({"asset_key": ")") + programKey + "\"}");
            ASSERT_TRUE(velmora::applyAssetKeyOverride(programKey));
        }
        programFolder.setMain(R"(
            local t = require "base.src.testlib"
            t.results.ran = true
            t.everyFrame(function() t.finish(); return true end)
        )");
        velmora::resetAssetKeyToDefault();
        TestProject work;
        work.writeConfig(R"({"asset_key": "Working-folder-k"})");

        ProgramRun run(work, {"-writable-path", work.writable(), "-resolution", "320x200"}, {}, program,
                       work.dir());
        ASSERT_TRUE(run.finish()) << run.report();
        EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
        rapidjson::Document results;
        ASSERT_TRUE(work.readResults(&results)) << run.report();
        EXPECT_EQ(member(results, "ran"), "true");
        const std::string output = run.process.output();
        for (const std::string& line : {std::string("  project folder: none\n"),
                                        std::string("AppDelegate: there is no project folder; "
                                                    "base/src/main.lua is looked for in the search paths\n"),
                                        "AppDelegate: main script " + programFolder.dir() +
                                            "/base/src/main.lua (found in the search paths)\n"}) {
            EXPECT_NE(output.find(line), std::string::npos) << line << output;
        }
    }
}

// An error whose __G__TRACKBACK__ raises an error of its own is still named, with the handler's error,
// on the console and in debug.log; the loop goes on.
TEST(Program, AFailingTracebackHandlerStillLeavesTheErrorInTheLogs) {
    TestProject project;
    project.setMain(R"(
        local t = require "base.src.testlib"
        function __G__TRACKBACK__(message) error("the handler fails too") end
        t.everyFrame(function(_, frame)
            if frame == 1 then error("original failure") end
            t.results.frame = frame
            t.finish()
            return true
        end)
    )");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runWithDebugLog(project, &output));
    rapidjson::Document results;
    ASSERT_TRUE(project.readResults(&results)) << output;
    EXPECT_EQ(member(results, "frame"), "2");
    const std::string chunk = "[string \"" + project.dir() + "/base/src/main.lua\"]";
    const std::string original = "[LUA ERROR] " + chunk + ":5: original failure\n";
    const std::string failed =
        "[LUA ERROR] __G__TRACKBACK__ failed: " + chunk + ":3: the handler fails too\n";
    for (const std::string& text : {output, test_support::readFile(project.path("debug.log"))}) {
        const size_t line = text.find(original);
        EXPECT_NE(line, std::string::npos) << text;
        EXPECT_EQ(text.find(failed), line + original.size()) << text;
    }
}

// The shell reads the command line twice, once for config.json and once for the run, and the two
// readings agree: a lone relative folder is the folder of both, so its own config.json is read even
// where the working folder holds another, and each problem of the command line is named once.
TEST(Program, BothReadingsOfTheCommandLineAgree) {
    TestProject project;
    project.writeConfig(R"({"init_cfg": {"width": 640, "height": 400}})");
    project.writePlain("w/config.json", R"({"init_cfg": {"width": 200, "height": 100}})");
    project.setMain(R"(
        local t = require "base.src.testlib"
        t.everyFrame(function() t.finish(); return true end)
    )");
    std::vector<std::string> withProblems = project.arguments();
    withProblems.insert(withProblems.end(), {"-bogus", "-scale", "0"});
    const struct {
        const char* name;
        std::vector<std::string> arguments;  // run in the project's folder w
        std::vector<std::string> once;       // lines the program prints exactly once
    } cases[] = {
        {"a lone relative folder",
         {".."},
         {"project folder: " + project.writable() + "/../\n", "frame size: 640 x 400\n",
          "main script " + project.writable() + "/../base/src/main.lua\n"}},
        {"problems on the command line",
         withProblems,
         {"command line: unknown option '-bogus', ignored\n",
          "command line: -scale: '0' is not a scale (digits with at most one decimal point, no sign or "
          "exponent, "
          "above 0 and at most 1000), ignored\n",
          "frame size: 320 x 200\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run(project, c.arguments, {}, programPath(), project.writable());
        ASSERT_TRUE(run.finish()) << run.report();
        EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
        const std::string output = run.process.output();
        for (const std::string& line : c.once) {
            const std::size_t first = output.find(line);
            EXPECT_NE(first, std::string::npos) << line << output;
            EXPECT_EQ(output.find(line, first + 1), std::string::npos) << line << output;
        }
    }
}

// The block that AesCipher encrypts is the one of config.json when it holds a valid one (AesInvCipher
// brings it back); a bad one is reported and the built-in block stays.
TEST(Program, AesChallengeBlockFromConfigJson) {
    const std::string custom = "9,8,7,6,5,4,3,2,1,0,255,254,253,252,251,250,";
    const struct {
        const char* name;
        const char* config;
        bool custom;          // whether the custom block is in force
        const char* message;  // a text the program must print
    } cases[] = {
        {"a block", R"({"aes_challenge_block": [9,8,7,6,5,4,3,2,1,0,255,254,253,252,251,250]})", true,
         "project folder:"},
        {"a bad block", R"({"aes_challenge_block": [9,8,7,6,5,4,3,2,1,0,255,254,253,252,251,256]})", false,
         "\"aes_challenge_block\" must be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestProject project;
        project.writeConfig(c.config);
        project.setMain(R"(
            local t = require "base.src.testlib"
            t.results.block = AesInvCipher("1,2,3,", AesCipher("1,2,3,"))
            t.everyFrame(function() t.finish(); return true end)
        )");
        ProgramRun run(project, project.arguments());
        ASSERT_TRUE(run.finish()) << run.report();
        EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
        EXPECT_NE(run.process.output().find(c.message), std::string::npos) << run.report();
        rapidjson::Document results;
        ASSERT_TRUE(project.readResults(&results)) << run.report();
        EXPECT_EQ(member(results, "block") == custom, c.custom) << member(results, "block");
    }
}

// --- The program as a user starts it --------------------------------------------------------------

TEST(Program, WithoutArgumentsItRunsTheDemoBesideItself) {
    const std::string folder = std::filesystem::path(programPath()).parent_path().string();
    ASSERT_TRUE(std::filesystem::is_regular_file(folder + "/base/src/main.lua")) << "the demo is not packed";
    const int width = static_cast<int>(screenWidth() * 0.9);
    const int height = static_cast<int>(width * 0.56222);
    ASSERT_GT(width, 0);

    TestProject scratch;  // only for the log file
    // The demo tries its server on a loopback port where nothing listens, and ends after 300 frames: past
    // its first four-second lap, when the circling picture's action starts again.
    ProgramRun run(scratch, {},
                   {{"VELMORA_DEMO_FRAMES", "300"},
                    {"VELMORA_DEMO_PORT", std::to_string(quorlink_test::closedLoopbackPort())}});
    ASSERT_TRUE(run.finish()) << run.report();
    EXPECT_EQ(describeEnd(run.process), "exit 0") << run.report();
    const std::string output = run.process.output();
    EXPECT_NE(output.find("project folder: " + folder + "/\n"), std::string::npos) << output;
    EXPECT_NE(output.find("writable path: " + folder + "/download/\n"), std::string::npos) << output;
    EXPECT_NE(output.find("frame size: " + std::to_string(width) + " x " + std::to_string(height) + "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("demo: QR code of tcp://127.0.0.1:"), std::string::npos) << output;
    EXPECT_NE(output.find("demo: first frame"), std::string::npos) << output;
    EXPECT_NE(output.find("demo: ending after 300 frames"), std::string::npos) << output;
    // A normal run prints no warning of the engine.
    EXPECT_EQ(output.find("refused"), std::string::npos) << output;
}

}  // namespace
}  // namespace program_test
