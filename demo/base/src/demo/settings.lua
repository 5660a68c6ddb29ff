-- The demo's settings: the "demo" block of config.json over the defaults below, then the environment.
local cjson = require "cjson"

local settings = {}

local defaults = {
  server_host = "127.0.0.1",
  server_port = 47100,
  send_interval = 1.0,     -- seconds between two commands while connected
  retry_interval = 5.0,    -- seconds before a lost or refused connection is tried again
  exit_after_frames = 0,   -- 0: run until the window closes
}

local function readFile(path)
  local file = path and io.open(path, "rb")
  if not file then return nil end
  local text = file:read("*a")
  file:close()
  return text
end

local function wholeNumber(text)
  local n = tonumber(text)
  if n and n >= 0 and n == math.floor(n) then return n end
  return nil
end

function settings.load()
  local config = {}
  for key, value in pairs(defaults) do config[key] = value end

  local text = readFile(cc.FileUtils:getInstance():fullPathForFilename("config.json"))
  local ok, document = pcall(cjson.decode, text or "")
  if ok and type(document) == "table" and type(document.demo) == "table" then
    for key, value in pairs(document.demo) do
      if defaults[key] ~= nil and type(value) == type(defaults[key]) then config[key] = value end
    end
  else
    print("demo: config.json has no usable \"demo\" block; using the defaults")
  end

  local port = wholeNumber(os.getenv("VELMORA_DEMO_PORT"))
  if port and port > 0 and port < 65536 then config.server_port = port end
  local frames = wholeNumber(os.getenv("VELMORA_DEMO_FRAMES"))
  if frames then config.exit_after_frames = frames end
  return config
end

return settings
