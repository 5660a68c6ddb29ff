-- The demo's connection: a script socket to the configured server. While connected it sends one
-- command every send_interval seconds (a counter, a text and a 64-bit score); an echo server sends
-- each one back. A refused or lost connection is tried again after retry_interval seconds.
local link = {}

local DEMO_MAIN, DEMO_SUB = 1, 1
local TEXT_UNITS = 32

function link.start(config, view)
  local scheduler = cc.Director:getInstance():getScheduler()
  local state = { socket = nil, connected = false, sent = 0, echoes = 0, errors = 0, since = 0 }

  local function describe(cmd)
    local seq = cmd:readint()
    local text = cmd:readstring(TEXT_UNITS)
    local score = Integer64.new()
    cmd:readscore(score)
    return string.format("#%s \"%s\" score %s", tostring(seq), tostring(text), score:getstring())
  end

  local connect

  local function onEvent(cmd)
    local main, sub = cmd:getmain(), cmd:getsub()
    if main == 0 and sub == 1 then
      state.connected = true
      print(string.format("demo: connected to %s:%d", config.server_host, config.server_port))
      view.show("connected")
    elseif main == 0 and (sub == 2 or sub == 3) then
      state.connected = false
      state.errors = state.errors + 1
      print(string.format("demo: connection %s (code %s); trying again in %g s",
        sub == 2 and "failed" or "closed", tostring(cmd:readword()), config.retry_interval))
      view.show("failed")
      if state.socket then state.socket:relaseSocket() end
      state.socket = nil
      state.since = 0
    elseif main == DEMO_MAIN and sub == DEMO_SUB then
      state.echoes = state.echoes + 1
      print("demo: echo " .. describe(cmd))
      view.show("echoing")
      view.echo()
    else
      print(string.format("demo: packet (%d, %d) of %d bytes", main, sub, cmd:getlen()))
    end
  end

  connect = function()
    state.socket = CClientSocket:createSocket(onEvent)
    if not state.socket then return end
    view.show("connecting")
    if not state.socket:connectSocket(config.server_host, config.server_port, "velmora-demo") then
      print("demo: the connection could not be started")
      view.show("failed")
      state.socket:relaseSocket()
      state.socket = nil
    end
  end

  local function send()
    state.sent = state.sent + 1
    local cmd = CCmd_Data:create()
    cmd:setcmdinfo(DEMO_MAIN, DEMO_SUB)
    cmd:pushint(state.sent)
    cmd:pushstring("hello from velmora", TEXT_UNITS)
    cmd:pushscore(Integer64.new(9007199254740992) + state.sent)
    state.socket:sendData(cmd)
  end

  scheduler:scheduleScriptFunc(function(dt)
    state.since = state.since + dt
    if state.socket == nil then
      if state.since >= config.retry_interval then
        state.since = 0
        connect()
      end
    elseif state.connected and state.since >= config.send_interval then
      state.since = 0
      send()
    end
  end, 0, false)

  connect()

  return {
    -- Gives the socket back (the program is about to end).
    close = function()
      if state.socket then state.socket:relaseSocket() end
      state.socket = nil
    end,
    summary = function()
      return string.format("connected %s, sent %d, echoes %d, connection errors %d",
        tostring(state.connected), state.sent, state.echoes, state.errors)
    end,
  }
end

return link
