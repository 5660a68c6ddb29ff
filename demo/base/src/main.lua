-- The demo project: a window that shows the native script API at work.
--   * a 96x96 BMP picture as a sprite, and its grey twin;
--   * the same picture circling the centre of the window (CirCleBy);
--   * a QR code of the server's address (top right);
--   * a connection to the server that config.json names, its state shown by the colour of a marker
--     (grey: connecting, yellow: connected, green: echoes arriving, red: failed or lost), and every
--     step printed to the console.
-- config.json's "demo" block holds the settings; the environment variables VELMORA_DEMO_PORT and
-- VELMORA_DEMO_FRAMES override the server port and make the demo end after that many frames.

local settings = require "base.src.demo.settings"
local stage = require "base.src.demo.stage"
local link = require "base.src.demo.link"
local qr = require "base.src.demo.qr"

-- A script error reported with a message box titled "lua_src_error": the demo keeps running.
function g_LuaErrorHandle()
  print("demo: a script error was reported; going on")
  return 1
end

local config = settings.load()
local view = stage.build()
qr.show(config)
local connection = link.start(config, view)
require("base.src.demo.archive").start()

setbackgroundcallback(function(inForeground)
  print(inForeground and "demo: back in the foreground" or "demo: in the background")
end)

-- Frames: count them, and end the demo when asked to.
local frames = 0
local scheduler = cc.Director:getInstance():getScheduler()
scheduler:scheduleScriptFunc(function()
  frames = frames + 1
  if frames == 1 then print("demo: first frame") end
  if config.exit_after_frames > 0 and frames >= config.exit_after_frames then
    print(string.format("demo: ending after %d frames; %s", frames, connection.summary()))
    connection.close()
    cc.Director:getInstance():endToLua()
  end
end, 0, false)

print(string.format("demo: started; server %s:%d", config.server_host, config.server_port))
