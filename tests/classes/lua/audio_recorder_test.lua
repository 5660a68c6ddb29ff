-- AudioRecorder from scripts, on real files under AUDIO_DIR (a fresh folder ending in "/", set by the
-- host together with a fresh recorder). finishAudio(id, path) is the host's stand-in for the audio
-- engine reporting the end of a sound.

local function writeFile(path, bytes)
    local file = assert(io.open(path, "wb"))
    file:write(bytes)
    file:close()
end

local function readFile(path)
    local file = io.open(path, "rb")
    if not file then return nil end
    local bytes = file:read("*a")
    file:close()
    return bytes
end

-- Whether the function held (only) by the weak table has been collected: nothing else keeps it.
local function released(weak)
    collectgarbage("collect")
    collectgarbage("collect")
    return next(weak) == nil
end

-- A received buffer: the words a, b, the length word, then the audio bytes; position at `start`.
local function receiveBuffer(a, b, length, audio, prefix)
    prefix = prefix or ""
    local buffer = CCmd_Data:create(#prefix + 12 + #audio)
    for i = 1, #prefix do buffer:pushbyte(prefix:byte(i)) end
    buffer:pushint(a)
    buffer:pushint(b)
    buffer:pushdword(length)
    for i = 1, #audio do buffer:pushbyte(audio:byte(i)) end
    buffer:resetread()
    for _ = 1, #prefix do buffer:readbyte() end
    return buffer
end

-- getInstance: a method call on the class table, always the same object.
noResult("getInstance with dot syntax", AudioRecorder.getInstance())
noResult("getInstance with an argument", AudioRecorder:getInstance(1))
local recorder = AudioRecorder:getInstance()
same(tolua.type(recorder), "cc.AudioRecorder", "type of the recorder")
check(rawequal(recorder, AudioRecorder:getInstance()), "the same object every time")

-- Before init: the methods log and change nothing, but still answer their last argument.
writeFile(AUDIO_DIR .. "early.mp3", "early")
same(recorder:startRecord("early.mp3"), "early.mp3", "startRecord before init answers its argument")
check(rawequal(recorder:endRecord(), recorder), "endRecord with the object alone answers the object")
same(recorder:cancelRecord("x", "y"), "y", "cancelRecord answers its last argument")

-- init: exactly three values, texts; answers the play folder.
noResult("init with one folder", recorder:init(AUDIO_DIR))
noResult("init with three folders", recorder:init(AUDIO_DIR, "a", "b"))
noResult("init on something else", AudioRecorder.init({}, AUDIO_DIR, AUDIO_DIR))
noResult("init with a table", recorder:init(AUDIO_DIR, {}))
same(recorder:init(AUDIO_DIR, AUDIO_DIR .. "play"), AUDIO_DIR .. "play", "init answers the play folder")

-- The name given before init was not kept.
noResult("no recording named yet", recorder:createSendBuffer())
same(recorder:startRecord("early.mp3"), "early.mp3", "startRecord after init")
local early = recorder:createSendBuffer()
same(early and early:getlen(), 13, "send buffer of a 5-byte recording")

-- Send buffers: the first 15000 bytes at most, after the words 0 and n; position at the end.
local recording = {}
for i = 1, 20000 do recording[i] = string.char(i * 7 % 256) end
recording = table.concat(recording)
writeFile(AUDIO_DIR .. "record.mp3", recording:sub(1, 100))
writeFile(AUDIO_DIR .. "long.mp3", recording)
writeFile(AUDIO_DIR .. "empty.mp3", "")
local sendCases = {
    { "no name is record.mp3", {}, 100 },
    { "a long recording is cut", { "long.mp3" }, 15000 },
    { "an empty recording", { "empty.mp3" }, nil },
    { "a missing recording", { "missing.mp3" }, nil },
}
for _, case in ipairs(sendCases) do
    local name, args, n = case[1], case[2], case[3]
    recorder:startRecord(unpack(args))
    local buffer = recorder:createSendBuffer("ignored")
    if n == nil then
        same(buffer, nil, name)
    else
        same(buffer:getlen(), n + 8, name .. ": size")
        same(buffer:getcurlen(), n + 8, name .. ": position")
        buffer:resetread()
        same(buffer:readdword(), 0, name .. ": first word")
        same(buffer:readdword(), n, name .. ": second word")
        local sameBytes = true
        for i = 1, n do sameBytes = sameBytes and buffer:readbyte() == recording:byte(i) end
        check(sameBytes, name .. ": the recording's first bytes")
    end
end
noResult("startRecord with two names", recorder:startRecord("a", "b"))
noResult("startRecord with a table", recorder:startRecord({}))
recorder:startRecord("long.mp3")
noResult("createSendBuffer on something else", AudioRecorder.createSendBuffer({}))

-- saveRecordFile: the file holds exactly the stated bytes; the handler gets a, b and the path at once.
local calls = {}
local function record(a, b, path) calls[#calls + 1] = { a = a, b = b, path = path } end
local buffer = receiveBuffer(-5, 70000, 4, "abcd", "xyz")
noResult("saveRecordFile answers nothing", recorder:saveRecordFile(buffer, record))
same(#calls, 1, "handler called once")
local saved = calls[1] or {}
same(saved.a, -5, "a")
same(saved.b, 70000, "b")
check(type(saved.path) == "string" and saved.path:find(AUDIO_DIR .. "play/audio", 1, true) == 1, "path " .. tostring(saved.path))
same(readFile(saved.path or ""), "abcd", "saved bytes")
same(buffer:getcurlen(), 3 + 16, "position after the audio")

-- Buffers that lie or are too short: nothing saved, no call.
local lying = receiveBuffer(1, 2, 5, "abcd")
noResult("length word larger than the audio", recorder:saveRecordFile(lying, record))
same(lying:getcurlen(), 12, "position after the three words")
noResult("too short", recorder:saveRecordFile(fixedWith({ 1, 2, 3, 4, 5 }), record))
noResult("growable buffer", recorder:saveRecordFile(CCmd_Data:create(), record))
noResult("no buffer", recorder:saveRecordFile({}, record))
noResult("two values", recorder:saveRecordFile(receiveBuffer(1, 2, 0, "")))
same(#calls, 1, "no call for refused buffers")

-- The next save takes the next name; a value that is not a function is not called, the file is written.
recorder:saveRecordFile(receiveBuffer(1, 2, 1, "q"), 42)
recorder:saveRecordFile(receiveBuffer(3, 4, 1, "r"), record)
same(#calls, 2, "second call")
local first = tonumber(saved.path:match("audio(%d+)%.mp3$"))
local third = calls[2] and calls[2].path or ""
same(third, AUDIO_DIR .. "play/audio" .. (first + 2) % 30 .. ".mp3", "names follow the count")
same(readFile(AUDIO_DIR .. "play/audio" .. (first + 1) % 30 .. ".mp3"), "q", "saved without a handler")

-- An error in the handler ends that call only.
local after = pack(recorder:saveRecordFile(receiveBuffer(0, 0, 0, ""), function() error("handler fails") end))
same(after.n, 0, "a failing handler")

-- The handler of a save is not kept afterwards.
local weak = setmetatable({}, { __mode = "k" })
do
    local handler = function() end
    weak[handler] = true
    recorder:saveRecordFile(receiveBuffer(0, 0, 0, ""), handler)
end
check(released(weak), "the handler of a save is released")

-- setFinishCallBack: answers the handler; the handler runs once when the engine reports the end.
local finished = {}
local function onFinish(id, path) finished[#finished + 1] = id .. " " .. path end
check(rawequal(recorder:setFinishCallBack(7, onFinish), onFinish), "setFinishCallBack answers the handler")
finishAudio(8, "other.mp3")
finishAudio(7, "voice.mp3")
finishAudio(7, "voice.mp3")
same(table.concat(finished, ";"), "7 voice.mp3", "finish handler called once with id and path")
noResult("setFinishCallBack with two values", recorder:setFinishCallBack(7))
noResult("setFinishCallBack on something else", AudioRecorder.setFinishCallBack({}, 7, onFinish))

-- A later registration replaces the earlier one, whose handler is then released; so is a handler
-- that has run. A value that is not a function clears the registration.
local replacedWeak = setmetatable({}, { __mode = "k" })
do
    local replaced = function() finished[#finished + 1] = "replaced" end
    replacedWeak[replaced] = true
    recorder:setFinishCallBack(9, replaced)
end
recorder:setFinishCallBack(9, onFinish)
check(released(replacedWeak), "a replaced finish handler is released")
finishAudio(9, "b.mp3")
same(finished[#finished], "9 b.mp3", "the later handler runs")

local ranWeak = setmetatable({}, { __mode = "k" })
do
    local once = function() end
    ranWeak[once] = true
    recorder:setFinishCallBack(10, once)
end
finishAudio(10, "c.mp3")
check(released(ranWeak), "a finish handler that ran is released")

recorder:setFinishCallBack(11, onFinish)
same(pack(recorder:setFinishCallBack(11, nil)).n, 1, "a non-function handler still answers it")
finishAudio(11, "d.mp3")
same(finished[#finished], "9 b.mp3", "a cleared registration calls nothing")
