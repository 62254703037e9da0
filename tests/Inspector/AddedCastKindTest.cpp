// A cast kind added the way docs/adding-a-cast-kind.md says: its class,
// its key table and one registration line, nothing in the undo system or
// the inspector. Its keys must be saved with the document, undone through
// the codes the table gives them, and its ranges shown on the inspector's
// sliders.
#include "tests/Inspector/InspectorTestSupport.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Objects/KeyedCast.h"

namespace {

using namespace inspectortest;
using platform::Array;
using platform::Dict;

const QString kDial = QStringLiteral("AddedKindDial");
// The dial's own fixed parameter and the channel whose range it narrows.
constexpr int kDialTurns = 90101;
constexpr int kAnchorX = 12;

class DialCast : public KeyedCast<DialCast> {
public:
    static int GetCastKind() { return 4; }
    static void GetCastParameterFlags(GVParameterFlags& flags)
    {
        flags.fill(0);
        for (size_t n = 0; n <= 16; ++n)
            flags[n] = 1;
    }
    static const CastKeyTable<DialCast>& KeyTable()
    {
        using K = CastKey<DialCast>;
        static const CastKeyTable<DialCast> table(
            kDial, {K("mTurns", CastKeyType::Real)
                        .withDefault(3)
                        .withCode(kDialTurns)
                        .withLimits(0, 10)
                        .titled("Turns")
                        .member<&DialCast::mTurns>(),
                    K::Code(kAnchorX).withLimits(-5, 50)});
        return table;
    }
    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override
    {
        if (!KeyedCast::initWithSprite(sprite, castDict))
            return false;
        KeyTable().readWithDefaults(*this, castDict);
        return true;
    }
    void SetFixedParameter(int code, float to) override
    {
        if (code == kDialTurns)
            mTurns = to;
        else
            KeyedCast::SetFixedParameter(code, to);
    }
    float GetFixedParameter(int code) const override
    {
        return code == kDialTurns ? mTurns : KeyedCast::GetFixedParameter(code);
    }

    float mTurns = 0;
};

class AddedCastKind : public InspectorFixture {
protected:
    void SetUp() override
    {
        InspectorFixture::SetUp();
        // The one registration line.
        GVCastRegistry::registerCastClass<DialCast>(kDial);
    }
    void TearDown() override
    {
        GVCastRegistry::unregisterCastClass(kDial);
        InspectorFixture::TearDown();
    }
    // Sprite "D" of the dial kind, its cast dictionary extended by castExtra.
    DialCast* loadDial(Dict castExtra = {})
    {
        load(Array{Dict{{"kind", 4},
                        {"name", QStringLiteral("D")},
                        {"spriteDict", spriteDict(kDial, 0, 100, {}, std::move(castExtra))}}});
        dial = byName("D");
        return dial ? dynamic_cast<DialCast*>(dial->mCastOfSprite()) : nullptr;
    }
    static double savedTurns(const DialCast* cast)
    {
        return platform::dictGet(cast->GetCastDict(), QStringLiteral("mTurns")).doubleValue();
    }

    GVSprite* dial = nullptr;
};

TEST_F(AddedCastKind, KeysAreReadWithTheirDefaultsAndSaved)
{
    struct Case {
        const char* what;
        Dict castExtra;
        double turns;
    } cases[] = {
        {"a new dial starts at the declared default", {}, 3.0},
        {"a stored value is read", Dict{{"mTurns", 7.5}}, 7.5},
        {"a value of the wrong form keeps the default", Dict{{"mTurns", QStringLiteral("many")}}, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialCast* cast = loadDial(c.castExtra);
        ASSERT_NE(cast, nullptr);
        EXPECT_FLOAT_EQ(cast->mTurns, float(c.turns));
        const Dict saved = cast->GetCastDict();
        EXPECT_EQ(platform::dictGet(saved, QStringLiteral("className")).toString(), kDial);
        EXPECT_DOUBLE_EQ(savedTurns(cast), c.turns);
    }
}

TEST_F(AddedCastKind, AnEditOfItsCodeIsUndoneAndRedone)
{
    EXPECT_EQ(ANUndo::GetUndoKeys(kDialTurns), QStringList{QStringLiteral("mTurns")});
    EXPECT_FALSE(ANUndo::IsWholeSpriteTag(kDialTurns));

    DialCast* cast = loadDial(Dict{{"mTurns", 2.0}});
    ASSERT_NE(cast, nullptr);
    mUndo->MemorizeValuesForUndoWithSpritesOrCasts({dial}, kDialTurns);
    cast->SetFixedParameter(kDialTurns, 9.0f);
    mUndo->RegisterUndoSpritesOrCastsWithActionName(QStringLiteral("Set Turns"), kDialTurns);
    EXPECT_DOUBLE_EQ(savedTurns(cast), 9.0);

    undo();
    cast = dynamic_cast<DialCast*>(dial->mCastOfSprite());
    ASSERT_NE(cast, nullptr);
    EXPECT_DOUBLE_EQ(savedTurns(cast), 2.0);
    redo();
    cast = dynamic_cast<DialCast*>(dial->mCastOfSprite());
    ASSERT_NE(cast, nullptr);
    EXPECT_DOUBLE_EQ(savedTurns(cast), 9.0);
}

TEST_F(AddedCastKind, TheInspectorShowsTheDeclaredRanges)
{
    DialCast* cast = loadDial();
    ASSERT_NE(cast, nullptr);
    select({dial});
    showPalette(0);

    struct Case {
        int code;
        float min, max;
    } cases[] = {
        {kDialTurns, 0, 10},
        // The dial narrows the anchor; the next channel keeps the object's range.
        {kAnchorX, -5, 50},
        {kAnchorX + 1, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(cast->GetMin(c.code), c.min);
        EXPECT_EQ(cast->GetMax(c.code), c.max);
    }
    for (int channel : {kAnchorX, kAnchorX + 1}) {
        auto* slider = dynamic_cast<ANSlider*>(mInspector->channelRows()->ParameterControl(channel));
        ASSERT_NE(slider, nullptr) << channel;
        const Case& c = channel == kAnchorX ? cases[1] : cases[2];
        EXPECT_EQ(slider->minValue(), c.min) << channel;
        EXPECT_EQ(slider->maxValue(), c.max) << channel;
    }

    // Once the kind is gone, nothing remembers its code.
    GVCastRegistry::unregisterCastClass(kDial);
    EXPECT_TRUE(ANUndo::GetUndoKeys(kDialTurns).isEmpty());
}

} // namespace
