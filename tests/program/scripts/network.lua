-- Talks to the test's loopback server: connects with a validation text, sends one command with every
-- field type once connected, reads the server's packets field by field, and ends the program when the
-- server's closing reaches it as the error event.
local t = require "base.src.testlib"
local settings = t.settings()
local results = t.results
results.events = {}

local socket

local function score(cmd)
  local value = Integer64.new()
  cmd:readscore(value)
  return value:getstring()
end

local function send()
  local cmd = CCmd_Data:create()
  cmd:setcmdinfo(300, 7)
  cmd:pushbool(true)
  cmd:pushbyte(200)
  cmd:pushword(65000)
  cmd:pushshort(-1234)
  cmd:pushint(-123456789)
  cmd:pushdword(4000000000)
  cmd:pushfloat(1.5)
  cmd:pushdouble(-2.25)
  cmd:pushscore(-(Integer64.new(9007199254740992) + 7))
  cmd:pushscore(Integer64.new(9007199254740992) + 1)
  cmd:pushstring("Grüße ✓", 10)
  return socket:sendData(cmd) == true
end

local function onEvent(cmd)
  local e = { main = cmd:getmain(), sub = cmd:getsub(), len = cmd:getlen(), pos = cmd:getcurlen() }
  if e.main == 0 and e.sub == 1 then
    e.sent = send()
  elseif e.main == 0 and e.sub == 2 then
    e.code = cmd:readword()
  elseif e.main == 20 and e.sub == 1 then
    e.bool = cmd:readbool()
    e.byte = cmd:readbyte()
    e.word = cmd:readword()
    e.short = cmd:readshort()
    e.int = cmd:readint()
    e.dword = cmd:readdword()
    e.float = cmd:readfloat()
    e.double = cmd:readdouble()
    e.score1 = score(cmd)
    e.score2 = score(cmd)
    e.text = cmd:readstring(6)
    e.rest = cmd:readstring()
    e.after = cmd:readbyte() == nil
  end
  table.insert(results.events, e)
  if e.main == 0 and e.sub == 2 then
    socket:relaseSocket()
    t.finish()
  end
end

socket = CClientSocket:createSocket(onEvent)
results.connectStarted = socket:connectSocket(settings.host, settings.port, "program-test ✓")
t.deadline(settings.seconds or 20)
