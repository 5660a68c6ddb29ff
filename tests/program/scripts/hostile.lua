-- The hostile-script walk, run as the main script of the real program: finds every native function the
-- program and its engine registered by walking the global table and the class tables in it, and calls
-- each with hostile values and wrong counts. Nothing here names a class or a function: whatever is
-- registered when the program starts is called.
--
-- The "test" block of config.json gives:
--   standard   names of the globals a plain Lua state (with the binding library) has: not walked
--   events     names of the event functions the binding library puts into every class table: Lua calls
--              them itself with a value of the class, so the walk reaches them through operators on
--              objects (and so reaches the metamethods a class registers under those names)
--   skip       "Table.name" or "name" entries that are never called (the test says why)
--   progress   file name, under the writable path, that names the function being called
-- Results (written to results.json under the writable path): done, calls, functions, names.
local t = require "base.src.testlib"

local settings = t.settings()
local standard, events, skip = {}, {}, {}
for _, name in ipairs(settings.standard or {}) do standard[name] = true end
for _, name in ipairs(settings.events or {}) do events[name] = true end
for _, name in ipairs(settings.skip or {}) do skip[name] = true end
local writable = cc.FileUtils:getInstance():getWritablePath()

-- Every call goes through here: protected, so that script errors (wrong kinds, "div by zero") are
-- ordinary outcomes. Userdata that calls give back join the pool of objects.
local pool, poolTypes = {}, {}
local calls = 0
local function keep(value)
  if type(value) ~= "userdata" or #pool >= 64 then return end
  local kind = tolua.type(value)
  if poolTypes[kind] and poolTypes[kind] >= 2 then return end
  poolTypes[kind] = (poolTypes[kind] or 0) + 1
  pool[#pool + 1] = value
end
local function call(f, ...)
  calls = calls + 1
  local results = { pcall(f, ...) }
  if results[1] then
    for i = 2, #results do keep(results[i]) end
  end
end

-- The targets: global functions beyond the standard ones, and the functions of every class table
-- (tables the binding library knows by a type name) among the globals and one level below them.
local registry = debug.getregistry()
local classes, globals = {}, {}
local function isClass(value)
  return type(value) == "table" and type(registry[value]) == "string"
end
local function addClass(label, class)
  for _, known in ipairs(classes) do
    if known.class == class then return end
  end
  classes[#classes + 1] = { label = label, class = class, type = registry[class] }
end
local globalNames = {}
for name in pairs(_G) do
  if type(name) == "string" and not standard[name] then globalNames[#globalNames + 1] = name end
end
table.sort(globalNames)
for _, name in ipairs(globalNames) do
  local value = rawget(_G, name)
  if type(value) == "function" then
    globals[#globals + 1] = { label = name, f = value }
  elseif isClass(value) then
    addClass(name, value)
  elseif type(value) == "table" then
    local inner = {}
    for key, member in pairs(value) do
      if type(key) == "string" and isClass(member) then inner[#inner + 1] = key end
    end
    table.sort(inner)
    for _, key in ipairs(inner) do addClass(name .. "." .. key, value[key]) end
  end
end

local targets = {}
for _, g in ipairs(globals) do
  if not skip[g.label] then targets[#targets + 1] = { label = g.label, f = g.f } end
end
for _, c in ipairs(classes) do
  local names = {}
  for key, member in pairs(c.class) do
    if type(key) == "string" and type(member) == "function" then names[#names + 1] = key end
  end
  table.sort(names)
  for _, key in ipairs(names) do
    local label = c.label .. "." .. key
    if not skip[label] and not skip[key] and not events[key] then
      targets[#targets + 1] = { label = label, f = c.class[key], class = c.class, type = c.type }
    end
  end
end

local progressFile = writable .. (settings.progress or "progress.txt")
local function progress(text)
  local file = io.open(progressFile, "wb")
  if file then
    file:write(text)
    file:close()
  end
end

-- First objects: what the classes make without arguments, or from a handler.
local function handler() return 1 end
for _, target in ipairs(targets) do
  if target.class then
    progress(target.label .. " (making objects)")
    call(target.f)
    call(target.f, target.class)
    call(target.f, target.class, handler)
  end
end

-- The hostile values, then one or two objects of every type seen.
local NIL = {}
local big = string.rep("x", 1024 * 1024)
local values = {
  NIL, 0 / 0, math.huge, -math.huge, big, "", "\0\255\254", -1, 0, 2 ^ 63, -2 ^ 63, 1e300, 3.5, true,
  false, {}, { x = 0 / 0, y = math.huge, width = -1, height = big, [1] = big },
  function() error("a hostile handler fails") end, handler, coroutine.create(function() end),
}
for _, object in ipairs(pool) do values[#values + 1] = object end

local function arg(v)
  if v == NIL then return nil end
  return v
end
local function callWithSelf(f, hasSelf, self, ...)
  if hasSelf then return call(f, self, ...) end
  return call(f, ...)
end

local names = {}
for _, target in ipairs(targets) do
  progress(target.label)
  names[#names + 1] = target.label
  -- As a plain function, on the class table, and on an object of its own type.
  local selves = { { has = false } }
  if target.class then
    selves[#selves + 1] = { has = true, value = target.class }
    for _, object in ipairs(pool) do
      if tolua.type(object) == target.type then
        selves[#selves + 1] = { has = true, value = object }
        break
      end
    end
  end
  for _, s in ipairs(selves) do
    callWithSelf(target.f, s.has, s.value)
    for i, v in ipairs(values) do
      local a = arg(v)
      callWithSelf(target.f, s.has, s.value, a)
      callWithSelf(target.f, s.has, s.value, a, a)
      callWithSelf(target.f, s.has, s.value, a, a, a)
      local b, c, d = values[i % #values + 1], values[(i + 1) % #values + 1], values[(i + 2) % #values + 1]
      callWithSelf(target.f, s.has, s.value, a, arg(b), arg(c), arg(d))
    end
  end
end

-- Every object with every value through the operators: the class's own metamethods, or the binding
-- library's events, called by Lua as scripts call them.
local operators = {
  function(o, v) return o + v end, function(o, v) return v + o end, function(o, v) return o - v end,
  function(o, v) return v - o end, function(o, v) return o * v end, function(o, v) return o / v end,
  function(o, v) return v / o end, function(o, v) return o % v end, function(o, v) return o ^ v end,
  function(o, v) return v ^ o end, function(o) return -o end, function(o, v) return o == v end,
  function(o, v) return o < v end, function(o, v) return o <= v end, function(o, v) return v < o end,
  function(o, v) return o .. v end, function(o) return tostring(o) end, function(o, v) return o[v] end,
  function(o, v) o.hostile = v end, function(o, v) return o(v) end,
}
progress("operators")
for _, object in ipairs(pool) do
  for _, v in ipairs(values) do
    for _, operator in ipairs(operators) do call(operator, object, arg(v)) end
  end
end
progress("done")

t.results.done = true
t.results.calls = calls
t.results.functions = #targets
t.results.classes = #classes
t.results.objects = #pool
t.results.names = names
t.write()

-- A few frames for what the calls started (captures, handlers), then the end.
t.everyFrame(function(_, frame)
  if frame < 30 then return false end
  t.finish()
  return true
end)
