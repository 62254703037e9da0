/*
 * Keeps a document's fixed lights as a list of dictionaries and mirrors them into OpenGL's
 * fixed-function lights. The list comes from the document file, the preferences or two built-in
 * defaults. RecordFromDict turns a row into a LightRecord, and that record is sent to GL, where
 * row i uses GL_LIGHT0 + i. A change of the list must therefore be followed by a call that
 * rebuilds the records. DisplayLights later sends only positions and directions again, and the
 * number of rows is reported to the document and its light units.
 */
#include "Classes/Stage/GVStaticLights.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVLightUnits.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Controls/ANColorWell.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Localization.h"
#include "Platform/UI/UiServices.h"

#include <QOpenGLContext>
#include <QRectF>
#include <QWidget>

#include <GL/gl.h>

#include <algorithm>

namespace {

const QString kName = QStringLiteral("name");
const QString kOn = QStringLiteral("on");
const QString kKind = QStringLiteral("kind");
const QString kPosition = QStringLiteral("position");
const QString kTarget = QStringLiteral("target");
const QString kRotation = QStringLiteral("rotation");
const QString kColorAmbient = QStringLiteral("colorAmbient");
const QString kColorDiffuse = QStringLiteral("colorDiffuse");
const QString kColorSpecular = QStringLiteral("colorSpecular");
const QString kSpotAngle = QStringLiteral("spotAngle");
const QString kFocus = QStringLiteral("focus");
// Found in older lists; SetStaticLightsFromDocumentFile copies its value to decayConstant for
// versions below 160000.
const QString kDecay = QStringLiteral("decay");
const QString kDecayConstant = QStringLiteral("decayConstant");
const QString kDecayLinear = QStringLiteral("decayLinear");
const QString kDecayQuadratic = QStringLiteral("decayQuadratic");

// Vectors and colours are stored as rectangle strings, with x, y, width and height carrying the
// four components in order. A value that is not a string reads as four zeros.
void readFour(const platform::Dict& d, const QString& key, float out[4])
{
    const platform::Value& v = platform::dictGet(d, key);
    if (!v.isString()) {
        std::fill(out, out + 4, 0.0f);
        return;
    }
    const QRectF r = AnimoraAdditions::RectFromString(v.toString());
    out[0] = static_cast<float>(r.x());
    out[1] = static_cast<float>(r.y());
    out[2] = static_cast<float>(r.width());
    out[3] = static_cast<float>(r.height());
}

QString four(double a, double b, double c, double d)
{
    return AnimoraAdditions::StringFromRect(QRectF(a, b, c, d));
}

// Fills in each key that SetStaticLightsFromDocumentFile requires, so a light made here passes
// that test when it is read back. A key added to the test belongs here too.
platform::Dict defaultLight(const QString& position, const QString& ambient, const QString& diffuse,
                            const QString& specular)
{
    return platform::Dict{{kName, platform::localized("Static Light")},
                          {kOn, true},
                          {kKind, 1},
                          {kPosition, position},
                          {kTarget, four(0, 0, 0, 0)},
                          {kColorAmbient, ambient},
                          {kColorDiffuse, diffuse},
                          {kColorSpecular, specular},
                          {kSpotAngle, 360.0},
                          {kFocus, 64.0},
                          {kDecayConstant, 1.0},
                          {kDecayLinear, 0.0},
                          {kDecayQuadratic, 0.0}};
}

} // namespace

GVStaticLights::GVStaticLights(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
    , mColorGlobalAmbient(DefaultColorGlobalAmbient())
    , mColorPanel(new ANColorPanel(this))
{
}

GVStaticLights::~GVStaticLights()
{
    // The panel's controls call back into this controller: nothing they
    // report while they go is acted on.
    mReloading = true;
    mPanel.reset();
}

// Gives null for a null host and also when the host's lights object is of another type, so callers
// have to test the result.
GVStaticLights* GVStaticLights::of(const ANDocumentHost* host)
{
    return host ? dynamic_cast<GVStaticLights*>(host->mStaticLightsObj()) : nullptr;
}


void GVStaticLights::SetDrawingGLViewPtr(GVGLManager* docObj)
{
    m_mDocObj = docObj;
}

// The pointer leads into mTableLightsArray, so it must not be kept across adding, replacing or
// clearing rows. No selection, a row out of range or a row that is not a dictionary gives null.
const platform::Dict* GVStaticLights::GetSelectedLightDict() const
{
    if (m_mSelectedRow < 0 || m_mSelectedRow >= static_cast<int>(mTableLightsArray.size()))
        return nullptr;
    const platform::Value& v = mTableLightsArray[static_cast<size_t>(m_mSelectedRow)];
    return v.isDict() ? &v.toDict() : nullptr;
}

// f can run several times or not at all. Callers put only GL calls in it and change the list and
// records outside.
void GVStaticLights::inEveryView(const std::function<void()>& f)
{
    const bool any = GVGLView::InEveryView(m_mDocObj, [&f](GVGLView*) { f(); });
    // Without a view, only a context already current takes it.
    if (!any && QOpenGLContext::currentContext())
        f();
}

// Takes the change in the number of rows, not the new total. Callers update m_mTotTableLights
// first, because the row count is also passed on as the number of fixed lights.
void GVStaticLights::moveUsedLights(int delta)
{
    if (!m_mDocObj)
        return;
    m_mDocObj->setMTotUsedLights(m_mDocObj->mTotUsedLights() + delta);
    // The rows keep their units; light objects take theirs above them.
    GVLightUnits& units = GVLightUnits::forDocument(m_mDocObj);
    units.SetMaxUnits(m_mMaxOpenGLLights);
    units.SetFixedLights(mTotTableLights());
}

// ---- records ------------------------------------------------------------------------

LightRecord GVStaticLights::RecordFromDict(const platform::Dict& d)
{
    LightRecord r;
    r.on = platform::dictGet(d, kOn).boolValue() ? 1 : 0;
    r.kind = platform::dictGet(d, kKind).intValue();
    readFour(d, kPosition, r.position);
    float target[4];
    readFour(d, kTarget, target);
    std::copy(target, target + 3, r.target);
    // The two branches pass the points in opposite order, since GL wants a directional light's
    // vector to point toward the light and a spot's to point away from it. The fourth component 0
    // makes GL treat the sun as infinitely far away, without attenuation.
    if (r.kind == kLightSun) {
        NormalizedDifference3(r.position, r.target, r.direction);
        r.direction[3] = 0.0f;
    } else {
        NormalizedDifference3(r.target, r.position, r.direction);
        // Forced to 1 whatever the dictionary holds, so that GL takes the light as a point in
        // space.
        r.position[3] = 1.0f;
        r.direction[3] = 1.0f;
    }
    readFour(d, kColorAmbient, r.ambient);
    readFour(d, kColorDiffuse, r.diffuse);
    readFour(d, kColorSpecular, r.specular);
    r.focus = platform::dictGet(d, kFocus).floatValue();
    r.spotAngle = platform::dictGet(d, kSpotAngle).floatValue() * 0.5f;
    r.decayConstant = platform::dictGet(d, kDecayConstant).floatValue();
    r.decayLinear = platform::dictGet(d, kDecayLinear).floatValue();
    r.decayQuadratic = platform::dictGet(d, kDecayQuadratic).floatValue();
    return r;
}

void GVStaticLights::AllocateGVLights()
{
    // Must come first: it may update m_mMaxOpenGLLights, which sizes the records below.
    ReleaseGVLights();
    m_mGVLights.assign(static_cast<size_t>(m_mMaxOpenGLLights), LightRecord());
    if (QOpenGLContext::currentContext()) {
        for (int i = 0; i < m_mMaxOpenGLLights; ++i)
            glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    }
}

void GVStaticLights::ReleaseGVLights()
{
    // The limit can be asked for only with a current context. Without one, or if GL reports 0, the
    // earlier limit stays in force.
    if (QOpenGLContext::currentContext()) {
        GLint max = 0;
        glGetIntegerv(GL_MAX_LIGHTS, &max);
        if (max > 0)
            m_mMaxOpenGLLights = max;
    }
    const int max = m_mMaxOpenGLLights;
    inEveryView([max] {
        for (int i = 0; i < max; ++i)
            glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    });
    m_mGVLights.clear();
}

void GVStaticLights::SetAllTableLightsToOpenGL()
{
    // Creates the records before the loop, because SetTableLightToOpenGL ignores rows that have
    // none. It also turns off lights left over from a longer list.
    AllocateGVLights();
    m_mTotTableLights = static_cast<int>(mTableLightsArray.size());
    for (int row = 0; row < m_mTotTableLights; ++row)
        SetTableLightToOpenGL(row);
}

void GVStaticLights::SetSelectedTableLightToOpenGL()
{
    // Only the GL limit is tested here; SetTableLightToOpenGL checks the row against the list and
    // the records.
    if (m_mSelectedRow >= 0 && m_mSelectedRow < m_mMaxOpenGLLights)
        SetTableLightToOpenGL(m_mSelectedRow);
}

void GVStaticLights::SetTableLightToOpenGL(int row)
{
    // Rows beyond the lights GL offers keep their dictionaries only.
    if (row < 0 || row >= static_cast<int>(mTableLightsArray.size()) || row >= m_mMaxOpenGLLights
        || row >= static_cast<int>(m_mGVLights.size()))
        return;
    const platform::Value& v = mTableLightsArray[static_cast<size_t>(row)];
    // The record is built once and then sent to each view. A row that is not a dictionary is read
    // as an empty one, so the record of an earlier light does not linger.
    m_mGVLights[static_cast<size_t>(row)] = RecordFromDict(v.isDict() ? v.toDict() : platform::Dict());
    inEveryView([this, row] {
        // GL transforms positions and spot directions by the modelview matrix in force when they
        // are set. The identity keeps leftovers of an earlier drawing out of them, and it stays
        // loaded afterwards.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        SetGLLightItemToOpenGL(row);
    });
}

void GVStaticLights::SetGLLightItemToOpenGL(int row)
{
    if (row < 0 || row >= static_cast<int>(m_mGVLights.size()) || !QOpenGLContext::currentContext())
        return;
    const LightRecord& r = m_mGVLights[static_cast<size_t>(row)];
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(row);
    switch (r.kind) {
    case kLightBulb:
        glLightfv(light, GL_POSITION, r.position);
        // 180 is GL's value for a light without a cone. It has to be set because the same GL light
        // may have been a spot before.
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        break;
    case kLightSun:
        // The direction goes in as the position: with its fourth component 0, GL reads it as the
        // way toward the light.
        glLightfv(light, GL_POSITION, r.direction);
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        break;
    // Kinds other than bulb and sun are treated as spots.
    default:
        glLightfv(light, GL_POSITION, r.position);
        glLightfv(light, GL_SPOT_DIRECTION, r.direction);
        // GL refuses values outside these ranges and would keep the old ones.
        glLightf(light, GL_SPOT_EXPONENT, std::clamp(r.focus, 0.0f, 128.0f));
        glLightf(light, GL_SPOT_CUTOFF, std::clamp(r.spotAngle * 0.5f, 0.0f, 90.0f));
        break;
    }
    glLightfv(light, GL_AMBIENT, r.ambient);
    glLightfv(light, GL_DIFFUSE, r.diffuse);
    glLightfv(light, GL_SPECULAR, r.specular);
    glLightf(light, GL_CONSTANT_ATTENUATION, r.decayConstant);
    // Stored decays are scaled down to suit scene distances: a linear decay of 100 becomes 0.001,
    // so with constant 1 and no quadratic part the light is halved at distance 1000.
    glLightf(light, GL_LINEAR_ATTENUATION, r.decayLinear / 100000.0f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, r.decayQuadratic / 10000000.0f);
    if (r.on)
        glEnable(light);
    else
        glDisable(light);
}

// Sends positions and directions under the modelview matrix the caller has loaded, which places
// the lights in the scene. Colours, decay and spot shape don't depend on that matrix and are left
// as SetGLLightItemToOpenGL set them.
void GVStaticLights::DisplayLights()
{
    // Rows beyond the GL limit have no record: 10 rows with 8 records give 8.
    const int rows = std::min(m_mTotTableLights, static_cast<int>(m_mGVLights.size()));
    for (int row = 0; row < rows; ++row) {
        const LightRecord& r = m_mGVLights[static_cast<size_t>(row)];
        if (!r.on)
            continue;
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(row);
        if (r.kind == kLightBulb) {
            glLightfv(light, GL_POSITION, r.position);
        } else if (r.kind == kLightSun) {
            glLightfv(light, GL_POSITION, r.direction);
        } else {
            glLightfv(light, GL_POSITION, r.position);
            glLightfv(light, GL_SPOT_DIRECTION, r.direction);
        }
    }
}

// ---- the list -----------------------------------------------------------------------

platform::Dict GVStaticLights::DefaultStaticLight1()
{
    return defaultLight(four(-1000, 1000, 1000, 1), four(0.4, 0.4, 0.4, 1), four(1, 1, 1, 1), four(1, 1, 1, 1));
}

platform::Dict GVStaticLights::DefaultStaticLight2()
{
    return defaultLight(four(600, -500, 0, 1), four(0.1, 0.1, 0.1, 1), four(0.1, 0.1, 0.1, 1), four(0, 0, 0, 1));
}

// Changes only the list and the counts. The light reaches GL when the records are rebuilt, as
// SetDefaultLights does after adding. A full list beeps and stays as it was.
void GVStaticLights::AddDefaultStaticLight1()
{
    if (mTableLightsArray.size() >= static_cast<size_t>(kMaxLights)) {
        platform::beep();
        return;
    }
    mTableLightsArray.emplace_back(DefaultStaticLight1());
    m_mTotTableLights = static_cast<int>(mTableLightsArray.size());
    moveUsedLights(1);
}

void GVStaticLights::AddDefaultStaticLight2()
{
    if (mTableLightsArray.size() >= static_cast<size_t>(kMaxLights)) {
        platform::beep();
        return;
    }
    mTableLightsArray.emplace_back(DefaultStaticLight2());
    m_mTotTableLights = static_cast<int>(mTableLightsArray.size());
    moveUsedLights(1);
}

// Aims the light at the origin and drops the rotation; the old angles are not converted.
void GVStaticLights::UpdateRotationToTarget(platform::Dict& light)
{
    light[kTarget] = four(0, 0, 0, 0);
    light.erase(kRotation);
}

void GVStaticLights::replaceList(platform::Array list)
{
    const int old = static_cast<int>(mTableLightsArray.size());
    mTableLightsArray = std::move(list);
    m_mTotTableLights = static_cast<int>(mTableLightsArray.size());
    // Passes the difference, so going from 2 rows to 5 adds 3 and a shorter list gives a negative
    // number.
    moveUsedLights(m_mTotTableLights - old);
}

void GVStaticLights::SetDefaultLights()
{
    inEveryView([] { glEnable(GL_LIGHTING); });
    AllocateGVLights();
    const platform::Dict* prefs = m_mDocObj ? m_mDocObj->PreferencesDict() : nullptr;
    static const platform::Value none;
    const platform::Value& stored = prefs ? platform::dictGet(*prefs, QStringLiteral("staticLightsDict")) : none;
    // Stored preferences win even if their list is empty or not an array, which leaves no lights.
    // The two built-in lights come in only when there is no such dictionary.
    if (stored.isDict()) {
        const platform::Dict& d = stored.toDict();
        const platform::Value& list = platform::dictGet(d, QStringLiteral("staticLightsList"));
        // Values are copies: editing a light never reaches the preferences.
        replaceList(list.isArray() ? list.toArray() : platform::Array());
        const platform::Value& ambient = platform::dictGet(d, QStringLiteral("colorGlobalAmbientStr"));
        if (ambient.isString())
            SetColorGlobalAmbient(ambient.toString());
    } else {
        // Emptied first, so that the two additions below count up from zero.
        replaceList({});
        AddDefaultStaticLight1();
        AddDefaultStaticLight2();
    }
    SetAllTableLightsToOpenGL();
    afterListReplaced();
}

bool GVStaticLights::SetStaticLightsFromDocumentFile(const platform::Array& lights)
{
    // Upgrades work on a copy: what was read is never changed.
    platform::Array list = lights;
    // This global has to hold the version of the file being read before the call, since it selects
    // the upgrades below.
    const int version = gCurrentObjectVersion;
    if (!list.empty()) {
        if (version < 160000) {
            for (platform::Value& v : list) {
                if (!v.isDict())
                    continue;
                platform::Dict d = v.toDict();
                // The old value overrides a decayConstant that is already there.
                if (d.count(kDecay))
                    d[kDecayConstant] = d[kDecay];
                if (!d.count(kDecayLinear))
                    d[kDecayLinear] = 0;
                if (!d.count(kDecayQuadratic))
                    d[kDecayQuadratic] = 0;
                v = std::move(d);
            }
        }
        // Runs after the copy above, so an old decay of 0 is caught here as well. With the linear
        // and quadratic parts at 0 too, a constant of 0 would make GL's attenuation divide by
        // zero.
        if (version < 153000) {
            for (platform::Value& v : list) {
                if (!v.isDict())
                    continue;
                platform::Dict d = v.toDict();
                if (platform::dictGet(d, kDecayConstant).isNumber()
                    && platform::dictGet(d, kDecayConstant).doubleValue() == 0.0) {
                    d[kDecayConstant] = 1;
                    v = std::move(d);
                }
            }
        }
        // One row decides for the whole list: the last one below version 153000, otherwise the
        // first. If it is not a dictionary it counts as incomplete.
        platform::Value& tested = version < 153000 ? list.back() : list.front();
        platform::Dict d = tested.isDict() ? tested.toDict() : platform::Dict();
        bool complete = true;
        for (const QString& key : {kName, kOn, kKind, kPosition})
            complete = complete && d.count(key);
        if (complete && d.count(kRotation)) {
            // This also supplies the target key, which the second test requires.
            UpdateRotationToTarget(d);
            tested = d;
        }
        for (const QString& key : {kTarget, kColorAmbient, kColorDiffuse, kColorSpecular, kSpotAngle, kFocus,
                                   kDecayConstant, kDecayLinear, kDecayQuadratic})
            complete = complete && d.count(key);
        // False means that the default lights were installed instead. An empty list never gets
        // here: it is kept empty and returns true.
        if (!complete) {
            SetDefaultLights();
            return false;
        }
    }
    inEveryView([] { glEnable(GL_LIGHTING); });
    AllocateGVLights();
    replaceList(std::move(list));
    SetAllTableLightsToOpenGL();
    afterListReplaced();
    return true;
}

void GVStaticLights::ReleaseAllStaticLights()
{
    if (QOpenGLContext::currentContext())
        glDisable(GL_LIGHTING);
    ReleaseGVLights();
    // Counted before the list is cleared, because moveUsedLights needs the number of rows taken
    // away.
    const int released = static_cast<int>(mTableLightsArray.size());
    mTableLightsArray.clear();
    m_mTotTableLights = 0;
    moveUsedLights(-released);
    afterListReplaced();
}

// ---- ambient colour -----------------------------------------------------------------

void GVStaticLights::SetColorGlobalAmbient(const QString& color)
{
    // An empty string is ignored and the present colour stays.
    if (color.isEmpty())
        return;
    mColorGlobalAmbient = color;
    inEveryView([this] {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ApplyGlobalAmbientInCurrentContext();
    });
}

// The ambient colour is state of the GL context, so it has to be sent again in each context that
// draws the scene.
void GVStaticLights::ApplyGlobalAmbientInCurrentContext()
{
    if (!QOpenGLContext::currentContext())
        return;
    float c[4];
    AnimoraAdditions::SetFloat4(mColorGlobalAmbient, c);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
}

// Reaches the current context only, whereas SetColorGlobalAmbient goes through the views.
void GVStaticLights::SetDefaultColorGlobalAmbient()
{
    mColorGlobalAmbient = DefaultColorGlobalAmbient();
    ApplyGlobalAmbientInCurrentContext();
}

// Sends the stored ambient colour and the list to GL again without changing either. The colour
// goes back through its own setter because that reaches the views.
void GVStaticLights::ResetWhenChangeFullScreenToWindowOrViceversa()
{
    if (mColorGlobalAmbient.isEmpty())
        SetDefaultColorGlobalAmbient();
    else
        SetColorGlobalAmbient(mColorGlobalAmbient);
    SetAllTableLightsToOpenGL();
}
