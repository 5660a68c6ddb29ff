-- The demo's archive: downloads a small zip from the loopback HTTP server that tools/run-demo.sh starts
-- (its port in VELMORA_DEMO_HTTP_PORT), printing the progress reports as they come, unpacks it under the
-- writable path and shows the picture it holds at the top of the window.
local archive = {}

local ARCHIVE_NAME = "pictures.zip"
local PICTURE = "pictures/ship.bmp"

local DOWNLOAD_CODES = {
  [3] = "done",
  [4] = "the folder cannot be made",
  [5] = "the file cannot be opened",
  [6] = "no transfer handle",
  [7] = "the transfer failed",
}

local function showPicture(path)
  local scene = cc.Director:getInstance():getRunningScene()
  local sprite = createSpriteWithBMPFile(path)
  if not (scene and sprite) then
    print("demo: the unpacked picture could not be shown")
    return
  end
  local size = cc.Director:getInstance():getVisibleSize()
  sprite:setPosition(size.width / 2, size.height - 70)
  scene:addChild(sprite)
  print("demo: showing " .. path .. " from the archive")
end

function archive.start()
  local port = tonumber(os.getenv("VELMORA_DEMO_HTTP_PORT") or "")
  if not port then
    print("demo: no archive server (VELMORA_DEMO_HTTP_PORT); skipping the download")
    return
  end
  local folder = cc.FileUtils:getInstance():getWritablePath() .. "demo-archive/"
  local url = string.format("http://127.0.0.1:%d/%s", port, ARCHIVE_NAME)

  local function onUnzipped(ok)
    if ok == 1 then
      showPicture(folder .. "unpacked/" .. PICTURE)
    else
      print("demo: unpacking " .. ARCHIVE_NAME .. " failed")
    end
  end

  local function onDownload(code, value)
    if code == 1 then
      print(string.format("demo: download %d%%", value))
    elseif code == 3 then
      print("demo: downloaded " .. ARCHIVE_NAME .. "; unpacking")
      unZipAsync(folder .. ARCHIVE_NAME, folder .. "unpacked", onUnzipped)
    else
      print(string.format("demo: download ended: %s (%d, %d)", DOWNLOAD_CODES[code] or "unknown", code, value))
    end
  end

  print("demo: downloading " .. url)
  downFileAsync(url, ARCHIVE_NAME, folder, onDownload)
end

return archive
