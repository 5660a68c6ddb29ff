-- A QR code of the address of the demo's server, in the top-right corner of the running scene, so that
-- a phone held up to the window reads where the demo connects.
local qr = {}

local SIZE = 160   -- width of symbol and quiet zone, in points
local MARGIN = 20

function qr.show(config)
  local director = cc.Director:getInstance()
  local scene = director:getRunningScene()
  local address = string.format("tcp://%s:%d", config.server_host, config.server_port)
  -- Level M, version and mask chosen by the encoder.
  local node = scene and QrNode:createQrNode(address, SIZE, 4, 1)
  if not node then
    print("demo: no QR code for " .. address)
    return
  end
  local size = director:getVisibleSize()
  node:setPosition(size.width - MARGIN - SIZE / 2, size.height - MARGIN - SIZE / 2)
  scene:addChild(node)
  print("demo: QR code of " .. address .. " shown")
end

return qr
