-- The script side of the hostile-server tests: a socket handler that checks a flood on arrival.
-- Packet seq of a flood has main 7, sub seq mod 65536 and a payload of `size` bytes that starts
-- with seq as a 32-bit number, followed by the bytes (seq * 31 + i * 7) mod 256 at offset i.

flood = {}

-- Bytes checked after the number: enough to see a shifted or mixed-up payload, few enough to keep
-- the handler quick.
local CHECKED = 64

function floodHandler(size)
  flood = { connected = false, received = 0, bad = 0, errors = 0, dataBeforeError = -1, first = '' }
  return function(cmd)
    local main, sub = cmd:getmain(), cmd:getsub()
    if main == 0 and sub == 1 then
      flood.connected = true
      return
    end
    if main == 0 and sub == 2 then
      flood.errors = flood.errors + 1
      flood.dataBeforeError = flood.received
      return
    end
    local seq = flood.received
    local ok = main == 7 and sub == seq % 65536 and cmd:getlen() == size and cmd:readdword() == seq
    for i = 4, math.min(size, 4 + CHECKED) - 1 do
      if not ok then break end
      ok = cmd:readbyte() == (seq * 31 + i * 7) % 256
    end
    if not ok then
      flood.bad = flood.bad + 1
      if flood.first == '' then
        flood.first = string.format('packet %d: main %d sub %d len %d', seq, main, sub, cmd:getlen())
      end
    end
    flood.received = seq + 1
  end
end
