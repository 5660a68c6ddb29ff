-- After start-up every class table and module registered so far is present, with its methods.
local classes = {
    Ref = { "retain", "release", "getReferenceCount" },
    Director = { "getInstance", "getScheduler", "getRunningScene", "runWithScene", "replaceScene",
                 "getAnimationInterval", "setAnimationInterval", "getVisibleSize", "endToLua" },
    Scheduler = { "scheduleScriptFunc", "unscheduleScriptEntry" },
    Node = { "create", "addChild", "removeFromParent", "setPosition", "getPosition", "setScale", "getScale",
             "setAnchorPoint", "setContentSize", "getContentSize", "setName", "getName", "getChildByName",
             "runAction", "stopAllActions", "setColor", "setOpacity" },
    Scene = { "create" },
    Action = {},
    FiniteTimeAction = {},
    ActionInterval = {},
    FileUtils = { "getInstance", "getWritablePath", "isFileExist", "fullPathForFilename", "addSearchPath" },
}
assert(type(cc) == "table", "the cc module is missing")
for class, methods in pairs(classes) do
    assert(type(cc[class]) == "table", "cc." .. class .. " is missing")
    for _, method in ipairs(methods) do
        assert(type(cc[class][method]) == "function", "cc." .. class .. "." .. method .. " is missing")
    end
end

-- Inherited methods reach derived classes: a scene is a node and a ref.
local scene = cc.Scene.create()
assert(tolua.type(scene) == "cc.Scene")
scene:setName("start")
assert(scene:getName() == "start")
assert(scene:getReferenceCount() == 1)

-- cjson comes from package.preload: with no path to search, require still finds it.
assert(type(package.preload.cjson) == "function")
package.loaded.cjson = nil
local savedPath, savedCPath = package.path, package.cpath
package.path, package.cpath = "", ""
local ok, cjson = pcall(require, "cjson")
package.path, package.cpath = savedPath, savedCPath
assert(ok, cjson)
assert(cjson.encode({ 1, 2, 3 }) == "[1,2,3]")
assert(cjson.decode('{"a": 5}').a == 5)
return true
