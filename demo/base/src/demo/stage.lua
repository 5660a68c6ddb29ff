-- What the demo shows: a scene with the BMP picture, its grey twin, the picture circling the centre
-- and the connection marker.
local stage = {}

local PICTURE = "res/ship.bmp"
local LAP_SECONDS = 4

local COLOURS = {
  connecting = { r = 150, g = 150, b = 150 },
  connected = { r = 255, g = 220, b = 60 },
  echoing = { r = 80, g = 255, b = 100 },
  failed = { r = 255, g = 70, b = 60 },
}

function stage.build()
  local director = cc.Director:getInstance()
  local size = director:getVisibleSize()
  local cx, cy = size.width / 2, size.height / 2
  local scene = cc.Scene:create()

  -- The picture as it is, and its grey twin drawn with the grey shader.
  local picture = createSpriteWithBMPFile(PICTURE)
  local grey = createSpriteWithBMPFile(PICTURE)
  if picture and grey then
    picture:setPosition(cx - 120, cy)
    grey:setPosition(cx + 120, cy)
    convertToGraySprite(grey)
    scene:addChild(picture)
    scene:addChild(grey)
  else
    print("demo: " .. PICTURE .. " could not be shown")
  end

  -- The circling picture: the same action run again each lap continues its angle.
  local mover = createSpriteWithBMPFile(PICTURE)
  if mover then
    mover:setScale(0.5)
    scene:addChild(mover)
    local radius = math.min(cx, cy) * 0.7
    local lap = CirCleBy:create(LAP_SECONDS, { x = cx, y = cy }, radius)
    lap:retain()
    mover:runAction(lap)
    -- An interval action ends a frame after its duration (its first step only starts the clock), so
    -- when the next lap is due the last one may still be running: stop it before running it again.
    director:getScheduler():scheduleScriptFunc(function()
      mover:stopAllActions()
      mover:runAction(lap)
    end, LAP_SECONDS, false)
  end

  -- The connection marker, bottom left; it steps right with every echo received.
  local marker = createSpriteWithBMPFile(PICTURE)
  local view = {}
  local echoes = 0
  if marker then
    marker:setScale(0.4)
    marker:setPosition(40, 40)
    scene:addChild(marker)
  end

  function view.show(state)
    if marker and COLOURS[state] then marker:setColor(COLOURS[state]) end
  end

  function view.echo()
    echoes = echoes + 1
    if marker then marker:setPosition(40 + (echoes * 8) % math.max(1, size.width - 80), 40) end
  end

  view.show("connecting")
  director:runWithScene(scene)
  return view
end

return stage
