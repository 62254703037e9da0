// The fixed-lights panel driven by real events: the table, the buttons,
// the kind pop-up, the sliders with their fields and steppers, the colour
// wells, the panel following list replacements, and the selected light's
// icons on the stage with their drags.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Controls/ANColorWell.h"
#include "Classes/Stage/ANSliderStaticLights.h"
#include "Classes/Stage/ANStepperStaticLights.h"
#include "Classes/Stage/GVStaticLightsField.h"
#include "Classes/Stage/GVStaticLightsTableView.h"
#include "Platform/UI/UiServices.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace stagetest;

namespace {

QString rectString(double a, double b, double c, double d)
{
    return AnimoraAdditions::StringFromRect(QRectF(a, b, c, d));
}

std::array<double, 4> fourOf(const Value& v)
{
    const QRectF r = AnimoraAdditions::RectFromString(v.toString());
    return {r.x(), r.y(), r.width(), r.height()};
}

// The test quad, lit: white diffuse material, no ambient, no specular.
class LitQuadCast : public QuadCast {
public:
    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        return GVGLObject::initWithSprite(sprite, castDict);
    }
    void DrawFaces() override
    {
        const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
        const GLboolean colorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
        glDisable(GL_COLOR_MATERIAL);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
        QuadCast::DrawFaces();
        if (colorMaterial)
            glEnable(GL_COLOR_MATERIAL);
    }
};
const QString kLitQuadClass = QStringLiteral("StageLitQuadCast");

class StaticLightsPanel : public StageFixture {
protected:
    void SetUp() override
    {
        GVCastRegistry::registerCastClass<LitQuadCast>(kLitQuadClass);
        StageFixture::SetUp();
        mDoc->NewFile();
        panel = lights->panel();
        ASSERT_NE(panel, nullptr);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    }
    void TearDown() override
    {
        if (QColorDialog* colors = lights->colorPanel()->existingDialog())
            colors->hide();
        StageFixture::TearDown();
        GVCastRegistry::unregisterCastClass(kLitQuadClass);
    }

    // Installs lights from dictionaries (as a document would) and selects
    // a row by clicking it.
    void install(const Array& list, int select = -1)
    {
        ASSERT_TRUE(lights->SetStaticLightsFromDocumentFile(list));
        if (select >= 0)
            clickRow(select);
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        GVStaticLightsTableView* t = lights->theList;
        const QRect r = t->visualRect(t->model()->index(row, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, modifiers, r.center());
    }
    Dict light(int row) const { return lights->GetStaticLights()[static_cast<size_t>(row)].toDict(); }
    static Dict spot()
    {
        Dict d = GVStaticLights::DefaultStaticLight1();
        d["kind"] = 2;
        d["spotAngle"] = 60.0;
        d["position"] = rectString(0, 0, 500, 1);
        return d;
    }
    std::array<float, 4> glLight(int row, GLenum what)
    {
        view->makeCurrent();
        std::array<float, 4> v{};
        glGetLightfv(GL_LIGHT0 + row, what, v.data());
        return v;
    }
    // A horizontal drag of `points` on a slider; the distance counts from
    // the first drag event, which comes where the press was.
    static void drag(QWidget* slider, int points, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint start(slider->width() / 2, 5);
        QTest::mousePress(slider, Qt::LeftButton, modifiers, start);
        for (const QPoint p : {start, start + QPoint(points / 2, 0), start + QPoint(points, 0)}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), slider->mapToGlobal(QPointF(p)), Qt::NoButton,
                             Qt::LeftButton, modifiers);
            QApplication::sendEvent(slider, &move);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, modifiers, start + QPoint(points, 0));
    }
    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    QWidget* panel = nullptr;
};

} // namespace

TEST_F(StaticLightsPanel, SelectingARowFillsAndEnablesTheControlsByKind)
{
    Dict sun = GVStaticLights::DefaultStaticLight2();
    sun["kind"] = 0;
    install({GVStaticLights::DefaultStaticLight1(), spot(), sun});
    // Nothing is selected after a list comes in: every control is off and
    // empty, the global ambient well stays usable.
    EXPECT_EQ(lights->theList->rowCount(), 3);
    EXPECT_EQ(lights->mSelectedRow(), -1);
    EXPECT_FALSE(lights->onCheck->isEnabled());
    EXPECT_FALSE(lights->posXSlider->isEnabled());
    EXPECT_TRUE(lights->posXSlider->field()->text().isEmpty());
    EXPECT_FALSE(lights->colorDiffuse->isEnabled());
    EXPECT_TRUE(lights->colorGlobalAmbient->isEnabled());

    struct Case {
        int row;
        bool target, spotAndFocus, decay;
    };
    for (const Case& c : {Case{0, false, false, true}, Case{1, true, true, true}, Case{2, true, false, false}}) {
        SCOPED_TRACE(c.row);
        clickRow(c.row);
        EXPECT_EQ(lights->mSelectedRow(), c.row);
        EXPECT_TRUE(lights->onCheck->isEnabled());
        EXPECT_TRUE(lights->posZSlider->isEnabled());
        EXPECT_EQ(lights->tarXSlider->isEnabled(), c.target);
        EXPECT_EQ(lights->spotAngleSlider->isEnabled(), c.spotAndFocus);
        EXPECT_EQ(lights->focusSlider->isEnabled(), c.spotAndFocus);
        EXPECT_EQ(lights->decayLinearSlider->isEnabled(), c.decay);
        EXPECT_EQ(lights->kindPopUp->currentData().toInt(), light(c.row)["kind"].intValue());
    }
    // The spot's values in the fields and wells.
    clickRow(1);
    EXPECT_EQ(lights->posXSlider->field()->text(), QStringLiteral("0"));
    EXPECT_EQ(lights->posZSlider->field()->text(), QStringLiteral("500"));
    EXPECT_EQ(lights->spotAngleSlider->field()->text(), QStringLiteral("60"));
    EXPECT_EQ(lights->focusSlider->field()->text(), QStringLiteral("64"));
    EXPECT_EQ(lights->colorAmbient->color().redF(), QColor::fromRgbF(0.4f, 0.4f, 0.4f).redF());
    // The table shows number, on state, the kind's icon and the name.
    EXPECT_EQ(lights->theList->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(lights->theList->item(1, 1)->checkState(), Qt::Checked);
    EXPECT_FALSE(lights->theList->item(1, 2)->icon().isNull());
    EXPECT_EQ(lights->theList->item(1, 3)->text(), QStringLiteral("Static Light"));
}

TEST_F(StaticLightsPanel, SliderDragsFollowTheModifiersAndReachGL)
{
    struct Case {
        int tag;
        float start;
        int points;
        Qt::KeyboardModifiers modifiers;
        float expected;
    };
    // Focus is coarse; constant attenuation is fine; Command snaps toward
    // zero (tens for coarse, whole numbers for fine).
    const Case cases[] = {
        {1607, 64, 25, Qt::AltModifier, 66.5f},      {1607, 64, 37, Qt::ControlModifier, 100.0f},
        {1607, 64, -37, Qt::ControlModifier, 20.0f}, {1607, 64, 10, Qt::MetaModifier, 128.0f},
        {1607, 64, 30, {}, 94.0f},                   {1608, 1, 15, Qt::ControlModifier, 2.0f},
        {1608, 1, 15, {}, 2.5f},                     {1606, 60, -100, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.points);
        install({spot()}, 0);
        ANSliderStaticLights* s = lights->sliderForTag(c.tag);
        ASSERT_TRUE(s->isEnabled());
        EXPECT_FLOAT_EQ(s->floatValue(), c.start);
        drag(s, c.points, c.modifiers);
        EXPECT_FLOAT_EQ(s->floatValue(), c.expected);
        const char* key = c.tag == 1607 ? "focus" : c.tag == 1608 ? "decayConstant" : "spotAngle";
        EXPECT_NEAR(light(0)[key].doubleValue(), c.expected, 1e-4);
    }
    STAGE_REQUIRE_GL(view);
    // The last light: a spot whose angle went to 0; the first focus case
    // checked through GL once more.
    install({spot()}, 0);
    drag(lights->focusSlider, 25, Qt::AltModifier);
    EXPECT_FLOAT_EQ(glLight(0, GL_SPOT_EXPONENT)[0], 66.5f);
    EXPECT_FLOAT_EQ(glLight(0, GL_SPOT_CUTOFF)[0], 15.0f);
}

TEST_F(StaticLightsPanel, ShiftDoubleClickZeroesTheBrothersAndTypedValuesAreClamped)
{
    Dict l = spot();
    l["position"] = rectString(100, 200, 300, 1);
    install({l}, 0);
    QTest::mouseDClick(lights->posXSlider, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 5));
    EXPECT_EQ(fourOf(light(0)["position"]), (std::array<double, 4>{0, 0, 0, 1}));
    EXPECT_EQ(lights->posYSlider->field()->text(), QStringLiteral("0"));
    // A double click without Shift resets only its own value.
    l["position"] = rectString(100, 200, 300, 1);
    install({l}, 0);
    QTest::mouseDClick(lights->posYSlider, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(fourOf(light(0)["position"]), (std::array<double, 4>{100, 0, 300, 1}));

    // Typed values are clamped into the slider's bounds before they are
    // stored.
    typeInto(lights->spotAngleSlider->field(), QStringLiteral("500"));
    EXPECT_EQ(light(0)["spotAngle"].doubleValue(), 180.0);
    EXPECT_EQ(lights->spotAngleSlider->field()->text(), QStringLiteral("180"));
    typeInto(lights->posZSlider->field(), QStringLiteral("-42.5"));
    EXPECT_EQ(fourOf(light(0)["position"])[2], -42.5);
    // The record GL was given (GL itself holds it under the view camera).
    const LightRecord& r = lights->mGVLights()[0];
    EXPECT_EQ(r.position[0], 100.0f);
    EXPECT_EQ(r.position[2], -42.5f);
}

TEST_F(StaticLightsPanel, SteppersStepByDragClassAndModifiers)
{
    struct Case {
        int tag;
        Qt::KeyboardModifiers modifiers;
        double increment;
    };
    for (const Case& c : {Case{1600, {}, 1}, Case{1600, Qt::AltModifier, 0.1}, Case{1600, Qt::MetaModifier, 10},
                          Case{1608, {}, 0.1}, Case{1614, Qt::AltModifier, 0.01}, Case{1613, Qt::MetaModifier, 10},
                          Case{1607, Qt::AltModifier | Qt::MetaModifier, 0.1}})
        EXPECT_DOUBLE_EQ(ANStepperStaticLights::IncrementFor(c.tag, c.modifiers), c.increment) << c.tag;

    install({spot()}, 0);
    auto* stepper = qobject_cast<ANDragValueStepper*>(lights->focusSlider->arrow());
    ASSERT_NE(stepper, nullptr);
    QTest::mouseClick(stepper->upButton(), Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(light(0)["focus"].doubleValue(), 74.0);
    QTest::mouseClick(stepper->downButton(), Qt::LeftButton);
    EXPECT_EQ(light(0)["focus"].doubleValue(), 73.0);
    // Bounded, not wrapped: focus stops at 128.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(stepper->upButton(), Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(light(0)["focus"].doubleValue(), 128.0);
}

TEST_F(StaticLightsPanel, KindOnAndColoursChangeTheLight)
{
    install({GVStaticLights::DefaultStaticLight1()}, 0);
    // The pop-up through the keyboard: bulb -> spot -> bulb -> sun.
    lights->kindPopUp->setFocus();
    QTest::keyClick(lights->kindPopUp, Qt::Key_Down);
    EXPECT_EQ(light(0)["kind"].intValue(), 2);
    EXPECT_EQ(light(0)["spotAngle"].doubleValue(), 60.0);
    EXPECT_TRUE(lights->focusSlider->isEnabled());
    QTest::keyClick(lights->kindPopUp, Qt::Key_Up);
    EXPECT_EQ(light(0)["spotAngle"].doubleValue(), 360.0);
    QTest::keyClick(lights->kindPopUp, Qt::Key_Up);
    Dict sun = light(0);
    EXPECT_EQ(sun["kind"].intValue(), 0);
    EXPECT_EQ(fourOf(sun["position"]), (std::array<double, 4>{1500, 1000, 1000, 0}));
    EXPECT_EQ(fourOf(sun["target"]), (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(sun["decayConstant"].doubleValue(), 1.0);
    EXPECT_EQ(sun["spotAngle"].doubleValue(), 360.0);
    EXPECT_FALSE(lights->decayConstantSlider->isEnabled());
    EXPECT_EQ(lights->posXSlider->field()->text(), QStringLiteral("1500"));

    // The check box switches the light off in GL and in the table.
    QTest::mouseClick(lights->onCheck, Qt::LeftButton, {}, QPoint(8, lights->onCheck->height() / 2));
    EXPECT_FALSE(light(0)["on"].boolValue());
    EXPECT_EQ(lights->theList->item(0, 1)->checkState(), Qt::Unchecked);

    // The diffuse well opens the colour panel; a colour picked there is
    // stored at once.
    QTest::mouseClick(lights->colorDiffuse, Qt::LeftButton);
    QColorDialog* colors = lights->colorPanel()->dialog();
    ASSERT_TRUE(colors->isVisible());
    EXPECT_EQ(lights->colorPanel()->activeWell(), lights->colorDiffuse);
    colors->setCurrentColor(QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f));
    const auto diffuse = fourOf(light(0)["colorDiffuse"]);
    EXPECT_NEAR(diffuse[0], 1.0, 1e-3);
    EXPECT_NEAR(diffuse[1], 0.5, 3e-3);
    EXPECT_NEAR(diffuse[2], 0.0, 1e-3);
    // The global ambient well works without a selection.
    clickRow(0, Qt::ControlModifier); // deselects
    EXPECT_EQ(lights->mSelectedRow(), -1);
    QTest::mouseClick(lights->colorGlobalAmbient, Qt::LeftButton);
    colors->setCurrentColor(QColor::fromRgbF(0.0f, 0.0f, 1.0f, 1.0f));
    float ambient[4];
    AnimoraAdditions::SetFloat4(lights->GetColorGlobalAmbient(), ambient);
    EXPECT_EQ(ambient[2], 1.0f);
    EXPECT_EQ(ambient[0], 0.0f);
    STAGE_REQUIRE_GL(view);
    view->makeCurrent();
    float gl[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, gl);
    EXPECT_EQ(gl[2], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST_F(StaticLightsPanel, AddDeleteAndTheDeleteKeyKeepTheCounterAndSelection)
{
    // Five lights named by row; rows 1 and 3 removed with the Delete key.
    Array five;
    for (int i = 0; i < 5; ++i) {
        Dict d = GVStaticLights::DefaultStaticLight2();
        d["name"] = QStringLiteral("L%1").arg(i);
        five.push_back(d);
    }
    install(five);
    EXPECT_EQ(mDoc->mTotUsedLights(), 5);
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    lights->theList->setFocus();
    QTest::keyClick(lights->theList, Qt::Key_Delete);
    ASSERT_EQ(lights->GetStaticLights().size(), 3u);
    EXPECT_EQ(light(1)["name"].toString(), QStringLiteral("L2"));
    EXPECT_EQ(light(2)["name"].toString(), QStringLiteral("L4"));
    EXPECT_EQ(lights->mSelectedRow(), 1);
    EXPECT_EQ(mDoc->mTotUsedLights(), 3);
    EXPECT_EQ(lights->theList->rowCount(), 3);
    EXPECT_EQ(lights->posXSlider->field()->text(), QStringLiteral("600"));

    // The last two of four: the new last row is selected.
    install(Array(five.begin(), five.begin() + 4));
    clickRow(2);
    clickRow(3, Qt::ShiftModifier);
    QTest::mouseClick(lights->deleteButton, Qt::LeftButton);
    EXPECT_EQ(lights->GetStaticLights().size(), 2u);
    EXPECT_EQ(lights->mSelectedRow(), 1);

    // Add appends built-in light 1 and selects it; the ninth is refused.
    QTest::mouseClick(lights->addButton, Qt::LeftButton);
    ASSERT_EQ(lights->GetStaticLights().size(), 3u);
    EXPECT_EQ(light(2), GVStaticLights::DefaultStaticLight1());
    EXPECT_EQ(lights->mSelectedRow(), 2);
    EXPECT_EQ(mDoc->mTotUsedLights(), 3);
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(lights->addButton, Qt::LeftButton);
    EXPECT_EQ(lights->GetStaticLights().size(), 8u);
    EXPECT_EQ(mDoc->mTotUsedLights(), 8);
    STAGE_REQUIRE_GL(view);
    view->makeCurrent();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT7));

    // Deleting with nothing selected does nothing.
    clickRow(7, Qt::ControlModifier);
    ASSERT_EQ(lights->mSelectedRow(), -1);
    QTest::mouseClick(lights->deleteButton, Qt::LeftButton);
    EXPECT_EQ(lights->GetStaticLights().size(), 8u);
}

TEST_F(StaticLightsPanel, SaveAsDefaultAndRestoreWithAndWithoutOption)
{
    Dict red = GVStaticLights::DefaultStaticLight1();
    red["name"] = QStringLiteral("Red");
    red["colorDiffuse"] = rectString(1, 0, 0, 1);
    install({red, spot(), spot()}, 2);
    QTest::mouseClick(lights->saveDefaultButton, Qt::LeftButton);
    const Value& saved = platform::dictGet(mPrefs->mPrefDict(), QStringLiteral("staticLightsDict"));
    ASSERT_TRUE(saved.isDict());
    EXPECT_EQ(platform::dictGet(saved.toDict(), QStringLiteral("staticLightsList")).toArray().size(), 3u);

    // Edits after saving never reach the saved list.
    drag(lights->focusSlider, 10);
    EXPECT_EQ(platform::dictGet(saved.toDict(), QStringLiteral("staticLightsList")).toArray()[2].toDict().at("focus"),
              Value(64.0));

    // Without Option: the saved defaults; the remembered row 2 becomes 0.
    QTest::mouseClick(lights->restoreDefaultButton, Qt::LeftButton);
    ASSERT_EQ(lights->GetStaticLights().size(), 3u);
    EXPECT_EQ(light(0)["name"].toString(), QStringLiteral("Red"));
    EXPECT_EQ(light(2)["focus"].doubleValue(), 64.0);
    EXPECT_EQ(lights->mSelectedRow(), 0);
    EXPECT_EQ(mDoc->mTotUsedLights(), 3);

    // With Option: exactly the two built-in bulbs; row 0 stays selected.
    QTest::mouseClick(lights->restoreDefaultButton, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(lights->GetStaticLights(),
              (Array{GVStaticLights::DefaultStaticLight1(), GVStaticLights::DefaultStaticLight2()}));
    EXPECT_EQ(lights->mSelectedRow(), 0);
    EXPECT_EQ(mDoc->mTotUsedLights(), 2);
    EXPECT_TRUE(lights->posXSlider->isEnabled());
}

TEST_F(StaticLightsPanel, NameAndOnEditsInTheTableAndTheNextDocumentClearsThePanel)
{
    install({GVStaticLights::DefaultStaticLight1(), GVStaticLights::DefaultStaticLight2()}, 0);
    // The on check box of row 1, not the selected row.
    GVStaticLightsTableView* t = lights->theList;
    QTableWidgetItem* on = t->item(1, 1);
    on->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(light(1)["on"].boolValue());
    EXPECT_TRUE(light(0)["on"].boolValue());
    t->item(0, 3)->setText(QStringLiteral("Key"));
    EXPECT_EQ(light(0)["name"].toString(), QStringLiteral("Key"));
    STAGE_REQUIRE_GL(view);
    view->makeCurrent();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));

    // A new document replaces the list: the panel shows it with nothing
    // selected.
    mDoc->NewFile();
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("Static Light"));
    EXPECT_EQ(lights->mSelectedRow(), -1);
    EXPECT_FALSE(lights->posXSlider->isEnabled());
}

TEST_F(StaticLightsPanel, TheStageShowsEachEditOfTheLight)
{
    STAGE_REQUIRE_GL(view);
    Dict quad = quadItem(QStringLiteral("Lit"), 0, 0, 100, Qt::white);
    Dict sprite = quad["spriteDict"].toDict();
    Dict cast = sprite["castDict"].toDict();
    cast["className"] = kLitQuadClass;
    sprite["castDict"] = cast;
    quad["spriteDict"] = sprite;
    ASSERT_TRUE(open({quad}));
    // One sun shining straight at the quad, nothing else lighting it.
    Dict sun = GVStaticLights::DefaultStaticLight1();
    sun["kind"] = 0;
    sun["position"] = rectString(0, 0, 1000, 0);
    sun["colorAmbient"] = rectString(0, 0, 0, 1);
    install({sun}, 0);
    lights->SetColorGlobalAmbient(rectString(0, 0, 0, 1));
    view->CameraSetView(kViewFront);
    const auto centre = [this] {
        view->drawRect(QRect());
        return frame().pixel(kWidth / 2 + 10, kHeight / 2 + 10) & 0xFFFFFF;
    };
    EXPECT_EQ(centre(), 0xFFFFFFu);

    // A red diffuse colour from the well.
    QTest::mouseClick(lights->colorDiffuse, Qt::LeftButton);
    lights->colorPanel()->dialog()->setCurrentColor(QColor(255, 0, 0));
    EXPECT_EQ(centre(), 0xFF0000u);
    // Turned to light the quad edge-on (from +x): dark.
    typeInto(lights->posXSlider->field(), QStringLiteral("1000"));
    typeInto(lights->posZSlider->field(), QStringLiteral("0"));
    EXPECT_EQ(centre(), 0x000000u);
    typeInto(lights->posZSlider->field(), QStringLiteral("1000"));
    EXPECT_NE(centre(), 0x000000u);
    // Switched off with the check box: dark again.
    QTest::mouseClick(lights->onCheck, Qt::LeftButton, {}, QPoint(8, lights->onCheck->height() / 2));
    EXPECT_EQ(centre(), 0x000000u);
}
