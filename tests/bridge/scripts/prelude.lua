-- Helpers shared by the bridge tests. Loaded once into the program's Lua state.

-- How many values a call gave back: tells "nothing" apart from nil.
function nvals(...)
  return select('#', ...)
end

-- Every byte from the buffer's position up to its readable end as hexadecimal text (two digits a
-- byte); the position ends at the readable end.
function restHex(cmd)
  local parts = {}
  for _ = 1, 65536 do
    local b = cmd:readbyte()
    if b == nil then break end
    parts[#parts + 1] = string.format('%02x', b)
  end
  return table.concat(parts)
end

-- events[name] lists what the socket handler made by recorder(name) received, in order.
events = {}

function recorder(name)
  events[name] = {}
  return function(cmd)
    local e = { main = cmd:getmain(), sub = cmd:getsub(), len = cmd:getlen(), cur = cmd:getcurlen() }
    if e.main == 0 and e.sub == 2 then
      -- the error event carries its code as one 16-bit field
      e.code = cmd:readword()
      cmd:resetread()
    end
    e.hex = restHex(cmd)
    table.insert(events[name], e)
  end
end

function count(name)
  return #events[name]
end

-- The n-th event of a socket as "main,sub,len,cur,hex" (code appended for an error event).
function describe(name, n)
  local e = events[name][n]
  if e == nil then return 'none' end
  local text = string.format('%d,%d,%d,%d,%s', e.main, e.sub, e.len, e.cur, e.hex)
  if e.code ~= nil then text = text .. ',code=' .. e.code end
  return text
end
