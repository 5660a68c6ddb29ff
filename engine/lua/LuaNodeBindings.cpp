// cc.Node, cc.Scene and the action base types for scripts.

#include <climits>
#include <typeinfo>

#include "2d/Action.h"
#include "2d/ActionInterval.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineBindings.h"
#include "lua/LuaValues.h"

namespace cocos2d {

namespace {

// Answers null when the value is not an object of cc.Node or its object no longer exists, so each
// method below checks it before use.
Node* nodeAt(lua_State* L, int index) {
    return toScriptObject<Node>(L, index, "cc.Node");
}

// A point given as a table or as two numbers starting at `index`.
bool readPoint(lua_State* L, int index, Vec2* out) {
    // When luaToVec2 accepts the value at index, the following slot is never looked at.
    if (luaToVec2(L, index, out)) return true;
    // Otherwise both slots must be numbers: setPosition(10, 20) reads 10 from index 2 and 20 from
    // index 3, and a lone number fails.
    if (lua_isnumber(L, index) && lua_isnumber(L, index + 1)) {
        out->x = toScriptFloat(L, index);
        out->y = toScriptFloat(L, index + 1);
        return true;
    }
    return false;
}

// Any argument is ignored, so both cc.Node.create() and cc.Node:create() work.
int nodeCreate(lua_State* L) {
    return pushScriptObject(L, Node::create(), "cc.Node");
}

// node:addChild(child [, localZOrder [, tag]])
int nodeAddChild(lua_State* L) {
    Node* node = nodeAt(L, 1);
    Node* child = nodeAt(L, 2);
    // Self-parenting and a child that already has a parent are refused silently, so a script must
    // call removeFromParent before moving a node.
    if (node == nullptr || child == nullptr || child == node || child->getParent() != nullptr) return 0;
    const int top = lua_gettop(L);
    // The value count picks the overload: four or more values pass z-order and tag, three pass
    // only z-order. Each is limited to INT_MIN..INT_MAX before the cast, so the cast cannot
    // overflow.
    if (top >= 4) {
        node->addChild(child, static_cast<int>(luaToClampedInteger(L, 3, INT_MIN, INT_MAX)),
                       static_cast<int>(luaToClampedInteger(L, 4, INT_MIN, INT_MAX)));
    } else if (top == 3) {
        node->addChild(child, static_cast<int>(luaToClampedInteger(L, 3, INT_MIN, INT_MAX)));
    } else {
        node->addChild(child);
    }
    return 0;
}

int nodeRemoveFromParent(lua_State* L) {
    Node* node = nodeAt(L, 1);
    if (node != nullptr) node->removeFromParent();
    return 0;
}

// node:setPosition(x, y) or node:setPosition({x=, y=})
int nodeSetPosition(lua_State* L) {
    Node* node = nodeAt(L, 1);
    Vec2 position;
    // When neither point form reads, the node keeps its position.
    if (node != nullptr && readPoint(L, 2, &position)) node->setPosition(position);
    return 0;
}

// node:getPosition() -> x, y
int nodeGetPosition(lua_State* L) {
    Node* node = nodeAt(L, 1);
    // Two numbers come back, not a table, unlike getContentSize which returns a {width=, height=}
    // table.
    if (node == nullptr) return 0;
    lua_pushnumber(L, node->getPositionX());
    lua_pushnumber(L, node->getPositionY());
    return 2;
}

// node:setScale(s) or node:setScale(sx, sy)
int nodeSetScale(lua_State* L) {
    Node* node = nodeAt(L, 1);
    // A missing or non-numeric first scale makes the call do nothing.
    if (node == nullptr || !lua_isnumber(L, 2)) return 0;
    // A second number selects separate x and y scales; setScale(2) sets one uniform scale.
    if (lua_isnumber(L, 3)) {
        node->setScale(toScriptFloat(L, 2), toScriptFloat(L, 3));
    } else {
        node->setScale(toScriptFloat(L, 2));
    }
    return 0;
}

int nodeGetScale(lua_State* L) {
    Node* node = nodeAt(L, 1);
    if (node == nullptr) return 0;
    lua_pushnumber(L, node->getScale());
    return 1;
}

int nodeSetAnchorPoint(lua_State* L) {
    Node* node = nodeAt(L, 1);
    Vec2 anchor;
    if (node != nullptr && readPoint(L, 2, &anchor)) node->setAnchorPoint(anchor);
    return 0;
}

// node:setContentSize({width=, height=}) or node:setContentSize(w, h)
int nodeSetContentSize(lua_State* L) {
    Node* node = nodeAt(L, 1);
    if (node == nullptr) return 0;
    Size size;
    // The table form is tried first, the two-number form is the fallback, and anything else is
    // ignored.
    if (luaToSize(L, 2, &size)) {
        node->setContentSize(size);
    } else if (lua_isnumber(L, 2) && lua_isnumber(L, 3)) {
        node->setContentSize(Size(toScriptFloat(L, 2), toScriptFloat(L, 3)));
    }
    return 0;
}

int nodeGetContentSize(lua_State* L) {
    Node* node = nodeAt(L, 1);
    if (node == nullptr) return 0;
    luaPushSize(L, node->getContentSize());
    return 1;
}

int nodeSetName(lua_State* L) {
    Node* node = nodeAt(L, 1);
    // lua_isstring also accepts numbers, so setName(5) sets the name "5".
    if (node != nullptr && lua_isstring(L, 2)) node->setName(lua_tostring(L, 2));
    return 0;
}

int nodeGetName(lua_State* L) {
    Node* node = nodeAt(L, 1);
    if (node == nullptr) return 0;
    lua_pushstring(L, node->getName().c_str());
    return 1;
}

int nodeGetChildByName(lua_State* L) {
    Node* node = nodeAt(L, 1);
    if (node == nullptr || !lua_isstring(L, 2)) return 0;
    // The result count is the one pushScriptObject returns, also for a name that matches no child.
    return pushScriptObject(L, node->getChildByName(lua_tostring(L, 2)), "cc.Node");
}

// node:runAction(action) -> action
int nodeRunAction(lua_State* L) {
    Node* node = nodeAt(L, 1);
    // Both values are read before the null check, so either being invalid gives no result and no
    // action runs.
    auto* action = toScriptObject<Action>(L, 2, "cc.Action");
    if (node == nullptr || action == nullptr) return 0;
    node->runAction(action);
    // The action given is pushed back, so the call returns it for the script to keep.
    return pushScriptObject(L, action, "cc.Action");
}

int nodeStopAllActions(lua_State* L) {
    Node* node = nodeAt(L, 1);
    if (node != nullptr) node->stopAllActions();
    return 0;
}

int nodeSetColor(lua_State* L) {
    Node* node = nodeAt(L, 1);
    Color3B color;
    if (node != nullptr && luaToColor3B(L, 2, &color)) node->setColor(color);
    return 0;
}

int nodeSetOpacity(lua_State* L) {
    Node* node = nodeAt(L, 1);
    // The value is limited to 0..255 before the uint8_t cast, so 300 gives 255 and -5 gives 0
    // instead of wrapping.
    if (node != nullptr && lua_isnumber(L, 2))
        node->setOpacity(static_cast<uint8_t>(luaToClampedInteger(L, 2, 0, 255)));
    return 0;
}

// Each name here becomes a function of the cc.Node class; the closing {nullptr, nullptr} entry
// ends the list, as luaL_Reg arrays require.
const luaL_Reg kNodeMethods[] = {
    {"create", nodeCreate},
    {"addChild", nodeAddChild},
    {"removeFromParent", nodeRemoveFromParent},
    {"setPosition", nodeSetPosition},
    {"getPosition", nodeGetPosition},
    {"setScale", nodeSetScale},
    {"getScale", nodeGetScale},
    {"setAnchorPoint", nodeSetAnchorPoint},
    {"setContentSize", nodeSetContentSize},
    {"getContentSize", nodeGetContentSize},
    {"setName", nodeSetName},
    {"getName", nodeGetName},
    {"getChildByName", nodeGetChildByName},
    {"runAction", nodeRunAction},
    {"stopAllActions", nodeStopAllActions},
    {"setColor", nodeSetColor},
    {"setOpacity", nodeSetOpacity},
    {nullptr, nullptr},
};

int sceneCreate(lua_State* L) {
    return pushScriptObject(L, Scene::create(), "cc.Scene");
}

const luaL_Reg kSceneMethods[] = {
    {"create", sceneCreate},
    {nullptr, nullptr},
};

// Shared empty list for classes that are registered only with their names and bases.
const luaL_Reg kNoMethods[] = {
    {nullptr, nullptr},
};

}  // namespace

}  // namespace cocos2d

void registerLuaNodeBindings(lua_State* L) {
    using namespace cocos2d;
    // Each class names a base registered before it, so cc.Node comes after cc.Ref from the base
    // bindings, and each action type follows its base; typeid ties the C++ type to the script
    // class.
    registerScriptClassInTable(L, "Node", "cc.Node", "cc.Ref", kNodeMethods, typeid(Node).name());
    registerScriptClassInTable(L, "Scene", "cc.Scene", "cc.Node", kSceneMethods, typeid(Scene).name());
    registerScriptClassInTable(L, "Action", "cc.Action", "cc.Ref", kNoMethods, typeid(Action).name());
    registerScriptClassInTable(L, "FiniteTimeAction", "cc.FiniteTimeAction", "cc.Action", kNoMethods,
                               typeid(FiniteTimeAction).name());
    registerScriptClassInTable(L, "ActionInterval", "cc.ActionInterval", "cc.FiniteTimeAction", kNoMethods,
                               typeid(ActionInterval).name());
}
