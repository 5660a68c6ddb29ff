// Reference counting, the autorelease pool, the script engine's notification, and the small value
// types (Data, Value, __String, text helpers).
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TestSupport.h"
#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "base/StringObject.h"
#include "base/StringUtils.h"
#include "base/Value.h"

using namespace cocos2d;

namespace {

// Counts its own destruction through a pointer to a counter the test owns, so a test can see which
// release destroyed an object.
struct Probe : Ref {
    explicit Probe(int* destroyed) : destroyed(destroyed) {}
    ~Probe() override { ++*destroyed; }
    int* destroyed;
};

class RecordingEngine : public ScriptEngineProtocol {
public:
    // Records the _ID of each object the engine is told about, so a test can check which destroyed
    // objects reached the engine.
    void removeScriptObjectByObject(Ref* object) override { removed.push_back(object->_ID); }
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeSchedule(int handler, float) override {
        calls.push_back(handler);
        return 0;
    }
    std::vector<unsigned int> removed;
    std::vector<int> removedHandlers;
    std::vector<int> calls;
};

}  // namespace

TEST(Ref, CountsAndDestroysAtZero) {
    int destroyed = 0;
    auto* p = new Probe(&destroyed);
    // A new object starts at a count of one, and only the release that takes it to zero destroys
    // it.
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->retain();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    p->release();
    EXPECT_EQ(destroyed, 0);
    p->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Ref, IdsAreUniqueAndScriptIdStartsAtZero) {
    int destroyed = 0;
    auto* a = new Probe(&destroyed);
    auto* b = new Probe(&destroyed);
    // IDs are nonzero and differ between objects, while _luaID stays 0 until something sets it.
    EXPECT_NE(a->_ID, 0u);
    EXPECT_NE(a->_ID, b->_ID);
    EXPECT_EQ(a->_luaID, 0);
    a->release();
    b->release();
}

TEST(Ref, PoolReleasesOncePerAutoreleaseAndDefersNewcomers) {
    AutoreleasePool* pool = AutoreleasePool::getInstance();
    // The pool is a process-wide instance, so it is emptied first to drop entries left by other
    // tests; size() below then counts only this test's entries.
    pool->clear();
    int destroyed = 0;
    auto* kept = new Probe(&destroyed);
    kept->retain();
    kept->autorelease();
    auto* twice = new Probe(&destroyed);
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    EXPECT_TRUE(pool->contains(kept));
    // One entry per autorelease call: one for kept and two for twice, three in all.
    EXPECT_EQ(pool->size(), 3u);
    // Clear releases once per entry: twice goes 2 to 1 to 0 and is destroyed, while kept goes 2 to
    // 1 and survives on the retain the test took.
    pool->clear();
    EXPECT_EQ(destroyed, 1);  // `twice` went from 2 to 0
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(pool->size(), 0u);
    kept->release();
    EXPECT_EQ(destroyed, 2);

    // An object autoreleased by a destructor during a clear waits for the next clear.
    struct Chain : Ref {
        // Chain is not a Probe, so its own destruction leaves destroyed unchanged; only last's
        // destruction counts.
        explicit Chain(Ref* next) : next(next) {}
        ~Chain() override { next->autorelease(); }
        Ref* next;
    };
    auto* last = new Probe(&destroyed);
    (new Chain(last))->autorelease();
    // The first clear destroys the Chain, whose destructor adds last to the pool; last keeps its
    // count of one until the second clear releases it, taking destroyed from 2 to 3.
    pool->clear();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(pool->contains(last));
    pool->clear();
    EXPECT_EQ(destroyed, 3);
}

TEST(Ref, DestructionTellsTheScriptEngineOnlyForScriptObjects) {
    RecordingEngine engine;
    // The manager is process-wide and holds a pointer to this local engine, so the engine is
    // removed before the test returns, leaving later tests no pointer to a destroyed engine.
    ScriptEngineManager::getInstance()->setScriptEngine(&engine);
    int destroyed = 0;
    auto* seen = new Probe(&destroyed);
    // Only an object with a nonzero _luaID is reported: seen gets one and unseen keeps 0, so the
    // record must hold exactly seenId.
    seen->_luaID = 7;
    // The ID is saved now because the release below destroys seen.
    const unsigned int seenId = seen->_ID;
    auto* unseen = new Probe(&destroyed);
    seen->release();
    unseen->release();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    EXPECT_EQ(engine.removed, std::vector<unsigned int>{seenId});

    // Without an engine nothing is called and nothing fails.
    auto* orphan = new Probe(&destroyed);
    orphan->_luaID = 3;
    orphan->release();
    // Three destructions in all: seen, unseen and orphan.
    EXPECT_EQ(destroyed, 3);
}

TEST(Data, CopyMoveTakeAndNull) {
    Data empty;
    // A default Data and the shared Data::Null both report null.
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(Data::Null.isNull());

    const unsigned char bytes[] = {1, 2, 3, 0, 5};
    Data d;
    d.copy(bytes, sizeof(bytes));
    EXPECT_FALSE(d.isNull());
    // Copying allocates a separate buffer holding the same five bytes, the zero in the middle
    // included.
    Data copy = d;
    ASSERT_EQ(copy.getSize(), 5);
    EXPECT_NE(copy.getBytes(), d.getBytes());
    EXPECT_EQ(std::memcmp(copy.getBytes(), bytes, 5), 0);

    Data moved = std::move(copy);
    EXPECT_TRUE(copy.isNull());  // NOLINT(bugprone-use-after-move): a moved-from Data is empty
    EXPECT_EQ(moved.getSize(), 5);

    ssize_t size = 0;
    // takeBuffer hands the buffer and its size to the caller and leaves the Data null; the test
    // then releases the buffer with std::free.
    unsigned char* taken = moved.takeBuffer(&size);
    EXPECT_EQ(size, 5);
    EXPECT_TRUE(moved.isNull());
    std::free(taken);

    auto* owned = static_cast<unsigned char*>(std::malloc(3));
    // fastSet adopts the given buffer without copying, so getBytes returns the same pointer, and
    // the clear below releases it.
    d.fastSet(owned, 3);
    EXPECT_EQ(d.getBytes(), owned);
    d.clear();
    EXPECT_TRUE(d.isNull());
    // A null source leaves the Data null even with a nonzero size.
    d.copy(nullptr, 10);
    EXPECT_TRUE(d.isNull());
    d.fastSet(static_cast<unsigned char*>(std::malloc(4)), 0);  // freed, stays empty
    EXPECT_TRUE(d.isNull());
}

TEST(Value, ConversionsTable) {
    struct Case {
        Value value;
        int asInt;
        unsigned char asByte;
        bool asBool;
        std::string asString;
    };
    const Case cases[] = {
        {Value(), 0, 0, false, ""},
        {Value(-28), -28, 0xE4, true, "-28"},
        {Value(300), 300, 44, true, "300"},
        {Value(static_cast<unsigned char>(200)), 200, 200, true, "200"},
        {Value(2.75), 2, 2, true, "2.75"},
        {Value(-2.75f), -2, 0xFE, true, "-2.75"},
        {Value(1e30), INT_MAX, 0xFF, true, "1e+30"},
        {Value(-1e30), INT_MIN, 0, true, "-1e+30"},
        {Value(std::nan("")), 0, 0, true, "nan"},
        {Value(true), 1, 1, true, "true"},
        {Value("12abc"), 12, 12, true, "12abc"},
        {Value("abc"), 0, 0, true, "abc"},
        {Value("0"), 0, 0, false, "0"},
        {Value("false"), 0, 0, false, "false"},
        {Value("99999999999"), INT_MAX, 0xFF, true, "99999999999"},
        {Value(ValueVector{Value(1)}), 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the expected string, which tells the rows apart.
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asByte(), c.asByte);
        // asBool is false for null, a vector, and the strings "0" and "false"; any other string,
        // "abc" included, and NaN read as true.
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
    EXPECT_FLOAT_EQ(Value("2.5").asFloat(), 2.5f);
    EXPECT_EQ(Value(0.1).asString(), "0.1");
    EXPECT_EQ(Value(0.1f).asString(), "0.1");
    // An int of -1 wraps to 0xFFFFFFFF, while the double -1.0 gives 0.
    EXPECT_EQ(Value(-1).asUnsignedInt(), 0xFFFFFFFFu);
    EXPECT_EQ(Value(-1.0).asUnsignedInt(), 0u);
}

TEST(Value, ContainersCopyDeeplyAndCompare) {
    ValueMap inner{{"k", Value(1)}};
    Value a(ValueVector{Value("x"), Value(inner)});
    // Containers are copied deeply: changing the nested map through b leaves a's "k" at 1.
    Value b = a;
    EXPECT_EQ(a, b);
    b.asValueVector()[1].asValueMap()["k"] = Value(2);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.asValueVector()[1].asValueMap().at("k").asInt(), 1);

    const Value text("t");
    EXPECT_TRUE(text.asValueVector().empty());  // const access never changes the kind
    EXPECT_EQ(text.getType(), Value::Type::STRING);
    // A non-const access of another kind turns the Value into that kind: the string "t" becomes a
    // map holding "n".
    Value becomes("t");
    becomes.asValueMap()["n"] = Value(5);
    EXPECT_EQ(becomes.getType(), Value::Type::MAP);

    Value moved = std::move(b);
    EXPECT_TRUE(b.isNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.getType(), Value::Type::VECTOR);
    EXPECT_NE(Value(1), Value(1u));  // same number, different kinds
}

TEST(StringObject, CreateFormatAndNumbers) {
    // The created string is placed in the autorelease pool; the test clears the pool at the end so
    // it is freed before other tests run.
    __String* s = __String::createWithFormat("%s-%d", "lua_src_error", 5);
    EXPECT_STREQ(s->getCString(), "lua_src_error-5");
    EXPECT_EQ(s->compare("lua_src_error-5"), 0);
    // "lua_src_error" is 13 characters and "-5" adds 2, giving 15.
    EXPECT_EQ(s->length(), 15);
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(s));
    __String n("42.5");
    // intValue stops at the decimal point, 42.5 giving 42, while doubleValue keeps the fraction.
    EXPECT_EQ(n.intValue(), 42);
    EXPECT_DOUBLE_EQ(n.doubleValue(), 42.5);
    EXPECT_TRUE(n.boolValue());
    EXPECT_FALSE(__String("0").boolValue());
    AutoreleasePool::getInstance()->clear();
}

TEST(StringUtils, FormatHandlesLongTexts) {
    // A 5000-character argument makes the result 5002 characters long, checking that long output
    // is not cut.
    const std::string big(5000, 'x');
    EXPECT_EQ(StringUtils::format("%s|%d", big.c_str(), 7), big + "|7");
    EXPECT_EQ(StringUtils::format("%s", ""), "");
}

TEST(StringUtils, UTF8ToUTF16Table) {
    struct Case {
        std::string in;
        bool ok;
        std::u16string out;
    };
    // Each well-formed sequence of one to three bytes becomes one UTF-16 unit and each four-byte
    // sequence a surrogate pair of two; the embedded zero survives because input and output are
    // built with explicit lengths.
    const Case cases[] = {
        {"", true, u""},
        {"abc", true, u"abc"},
        {"\xC2\xA9", true, u"\u00A9"},
        {"\xE4\xB8\xAD", true, u"\u4E2D"},
        {"\xF0\x9F\x98\x80", true, std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {"\xF4\x8F\xBF\xBF", true, std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
        {std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
        {"\xC2", false, u""},              // truncated
        {"\xE4\xB8", false, u""},          // truncated
        {"\x80", false, u""},              // stray continuation
        {"\xC0\xAF", false, u""},          // overlong
        {"\xE0\x80\xAF", false, u""},      // overlong
        {"\xED\xA0\x80", false, u""},      // encoded surrogate
        {"\xF4\x90\x80\x80", false, u""},  // above U+10FFFF
        {"\xFF", false, u""},              // never valid
        {"ok\xE4\x41", false, u""},        // bad continuation
    };
    for (const Case& c : cases) {
        // out starts as "stale" so the check below shows that success replaces it and failure
        // leaves it empty rather than untouched.
        std::u16string out = u"stale";
        // PrintToString shows the input's bytes escaped, naming the failing row.
        EXPECT_EQ(StringUtils::UTF8ToUTF16(c.in, out), c.ok) << testing::PrintToString(c.in);
        EXPECT_EQ(out, c.out) << testing::PrintToString(c.in);
    }
}
