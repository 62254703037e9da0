// The inspector's write path: one value of one control, applied by its tag
// to the stage, the document or the selected sprites.
#include "Classes/Inspector/GVInspector.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/UI/InputMapping.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool inspectorWritePrefBool(const platform::Dict& prefs, const char* key)
{
    return platform::dictGet(prefs, QString::fromLatin1(key)).boolValue();
}

float inspectorFieldNumber(const QLineEdit* field, float fallback)
{
    if (!field)
        return fallback;
    bool ok = false;
    const double v = QLocale::c().toDouble(field->text().trimmed(), &ok);
    return ok && std::isfinite(v) ? float(v) : fallback;
}

// The stage is at least one pixel each way.
float inspectorStageDimension(float v)
{
    if (!std::isfinite(v))
        return 1.0f;
    return std::max(1.0f, std::trunc(v));
}

} // namespace

int GVInspector::WholeFramesOfSeconds(float seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // A thousandth of a frame of slack: a whole number of frames shown in
    // seconds comes back as that number, not one less.
    const double frames = double(seconds) * 60.0;
    const double whole = frames >= 0.0 ? std::floor(frames + 1e-3) : std::ceil(frames - 1e-3);
    return int(std::clamp(whole, -2147483647.0, 2147483647.0));
}

GVInspectorWriteContext GVInspector::WriteContext(Qt::KeyboardModifiers modifiers) const
{
    GVInspectorWriteContext c;
    c.primary = currentSprite();
    if (c.primary)
        c.selected = selectedSprites();
    c.shift = platform::input::isShiftDown(modifiers);
    c.seconds = IsCountingInSeconds();
    if (GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr) {
        const platform::Dict& d = prefs->mPrefDict();
        c.lockX = inspectorWritePrefBool(d, "LockSizeX");
        c.lockY = inspectorWritePrefBool(d, "LockSizeY");
        c.lockZ = inspectorWritePrefBool(d, "LockSizeZ");
        c.lockCamera = inspectorWritePrefBool(d, "LockSizeCamera");
        c.lockPathControlPoints = inspectorWritePrefBool(d, "LockPathControlPoints");
    }
    return c;
}

void GVInspector::SetValueToSprite(QObject* sender)
{
    if (!sender)
        return;
    if (auto* slider = qobject_cast<ANSlider*>(sender)) {
        Qt::KeyboardModifiers modifiers = slider->gestureModifiers();
        if (m_mMainObj)
            modifiers |= platform::input::qtModifiers(m_mMainObj->currentModifierFlags());
        WriteValue(WriteContext(modifiers), slider->tag(), slider->floatValue(), slider->row());
        return;
    }
    const int tag = sender->property("tag").toInt();
    if (auto* field = qobject_cast<QLineEdit*>(sender))
        WriteValue(WriteContext({}), tag, inspectorFieldNumber(field, 0.0f));
}

void GVInspector::WriteValue(const GVInspectorWriteContext& c, int tag, float value, int row)
{
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;

    // ---- tags that need no sprite
    if (tag == 120001) {
        if (AN2DTextEditor* editor = o2DTextEditor())
            editor->SetTextStrokeWidth(nullptr);
        return;
    }
    if (tag == 1001 || tag == 1002) {
        // Both dimensions from the two fields, whichever was edited.
        QSizeF size(inspectorStageDimension(inspectorFieldNumber(mStageWidthField, float(mStageSize.width()))),
                    inspectorStageDimension(inspectorFieldNumber(mStageHeightField, float(mStageSize.height()))));
        if (tag == 1001 && !mStageWidthField)
            size.setWidth(inspectorStageDimension(value));
        if (tag == 1002 && !mStageHeightField)
            size.setHeight(inspectorStageDimension(value));
        SetStageWidthField(float(size.width()));
        SetStageHeightField(float(size.height()));
        if (doc) {
            doc->setMDocStageSize(size);
            doc->SetStageWindowSize(size);
        }
        return;
    }
    if (tag == 1003) {
        const float frames = c.seconds ? float(WholeFramesOfSeconds(value)) : std::trunc(value);
        if (ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr)
            timeline->SetEndTime(frames);
        return;
    }
    if (tag == 1004) {
        if (ANBackground* background = m_mMainObj ? m_mMainObj->oBackgroundObj() : nullptr)
            background->SetColorAngle(value);
        return;
    }
    if (tag == 1005 || tag == 1006) {
        if (doc) {
            QSizeF tv = doc->mStageTVSize();
            const float v = std::trunc(inspectorFieldNumber(tag == 1005 ? mTVAreaWidthField : mTVAreaHeightField, value));
            if (tag == 1005)
                tv.setWidth(v);
            else
                tv.setHeight(v);
            doc->setMStageTVSize(tv);
        }
        return;
    }

    GVSprite* primary = c.primary;
    if (!primary)
        return;
    GVGLObject* primaryCast = primary->mCastOfSprite();
    const float p0 = primary->GetTimeParameter(tag);
    const float d = value - p0;

    if ((tag >= 0 && tag <= 5) || (tag >= 9 && tag <= 16) || (tag >= 25 && tag <= 67) || (tag >= 69 && tag <= 75)) {
        const bool absolute = c.shift && tag <= 5;
        for (GVSprite* s : c.selected)
            s->SetTimeParameter(tag, absolute ? value : s->GetTimeParameter(tag) + d);
        if ((tag == 48 || tag == 49) && primaryCast) {
            const int other = tag == 48 ? 49 : 48;
            if (ANParameterControl* control = ParameterControl(other))
                control->SetMinMax(other);
        }
        return;
    }

    if (tag >= 6 && tag <= 8) {
        const int axis = tag - 6;
        const bool locks[3] = {c.lockX, c.lockY, c.lockZ};
        const std::array<float, 4>& P = primary->GetLatestSize();
        const float reference = P[size_t(axis)] == 0.0f ? 1e-6f : P[size_t(axis)];
        const float r = value / reference;
        for (GVSprite* s : c.selected) {
            const std::array<float, 4> L = s->GetLatestSize();
            auto remembered = [&L](int i) { return L[size_t(i)] == 0.0f && i < 3 ? 1e-6f : L[size_t(i)]; };
            s->SetTimeParameter(tag, c.shift ? value : remembered(axis) * r);
            if (!locks[axis])
                continue;
            for (int b = 0; b < 3; ++b) {
                if (b == axis || !locks[b])
                    continue;
                s->SetTimeParameter(6 + b, remembered(b) * r);
                if (s == primary)
                    SetCurrentValueToParameterOutletWithTag(6 + b);
            }
            GVGLObject* cast = s->mCastOfSprite();
            if (axis == 0 && cast && cast->mLinkedSprite()) {
                s->SetTimeParameter(75, L[3] * r);
                if (s == primary)
                    SetCurrentValueToParameterOutletWithTag(75);
            }
        }
        return;
    }

    if ((tag >= 17 && tag <= 24) || tag == 68) {
        for (GVSprite* s : c.selected)
            if (s->mSpriteKind() == 18)
                s->SetTimeParameter(tag, s->GetTimeParameter(tag) + d);
        return;
    }

    if (tag == 7001) {
        if (primary->mSpriteKind() != 18)
            return;
        for (GVSprite* s : c.selected) {
            GVGLObject* cast = s->mCastOfSprite();
            if (s->mSpriteKind() == 18 && cast && cast->CameraUpdateValues())
                s->SetTimeParameter(tag, value);
        }
        return;
    }

    if (tag == 7002 || tag == 7003 || tag == 7006) {
        for (GVSprite* s : c.selected)
            if (s->mSpriteKind() == 18)
                s->SetTimeParameter(tag, s->GetTimeParameter(tag) + d);
        return;
    }

    if (tag == 7004 || tag == 7005) {
        for (GVSprite* s : c.selected) {
            if (s->mSpriteKind() != 18)
                continue;
            const float own = s->GetTimeParameter(tag) + d;
            s->SetTimeParameter(tag, own);
            if (!c.lockCamera)
                continue;
            // The other dimension keeps this camera's own remembered
            // aspect, from its own new size.
            const std::array<float, 4>& L = s->GetLatestSize();
            const float w0 = L[0];
            const float h0 = L[1];
            if (tag == 7004 && w0 != 0.0f)
                s->SetTimeParameter(7005, std::trunc(own / w0 * h0));
            else if (tag == 7005 && h0 != 0.0f)
                s->SetTimeParameter(7004, std::trunc(own / h0 * w0));
        }
        return;
    }

    if (tag >= 1101 && tag <= 1103) {
        const float frames = c.seconds ? float(WholeFramesOfSeconds(value)) : std::trunc(value);
        for (GVSprite* s : c.selected)
            s->SetTimeParameter(tag, frames);
        return;
    }

    if (tag >= 1211 && tag <= 1213) {
        const std::vector<int> rows = SelectedSurfaceRows();
        for (GVSprite* s : c.selected) {
            GVGLObject* cast = s->mCastOfSprite();
            if (s->GetLocked() || !cast)
                continue;
            const int faces = cast->mTotSurfaces();
            std::vector<int> targets;
            if (c.shift) {
                for (int f = 0; f < faces; ++f)
                    targets.push_back(f);
            } else if (rows.empty()) {
                targets.push_back(row);
            } else {
                targets = rows;
            }
            for (int f : targets)
                if (f >= 0 && f < faces)
                    cast->SetSurfaceParameter(tag, f, value);
        }
        return;
    }

    if (tag == 1301 || tag == 1302) {
        for (GVSprite* s : selectedSpritesWithDescendants()) {
            if (tag == 1301)
                s->SetSlices(int(std::trunc(value)));
            else
                s->SetRadius(value);
        }
        return;
    }

    if (tag == 1401 || tag == 1402 || tag == 1404 || tag == 1405 || tag == 1608 || tag == 1613 || tag == 1614
        || tag == 1900) {
        for (GVSprite* s : c.selected)
            s->SetTimeParameter(tag, value);
        return;
    }

    if (tag >= 8000 && tag <= 8011) {
        primary->SetTimeParameter(tag, value);
        struct Follow {
            int tag;
            std::vector<int> always;
            std::vector<int> locked;
        };
        static const Follow kInspectorPathFollows[] = {
            {8000, {8003, 8006}, {}},
            {8001, {8004, 8007}, {}},
            {8002, {8005, 8008}, {}},
            {8003, {8009}, {8006, 8007, 8008}},
            {8004, {8009}, {8006, 8007, 8008}},
            {8005, {8009}, {8006, 8007, 8008}},
            {8006, {8010}, {8003, 8004, 8005}},
            {8007, {8010}, {8003, 8004, 8005}},
            {8008, {8010}, {8003, 8004, 8005}},
            {8009, {8003, 8004, 8005}, {8006, 8007, 8008, 8010}},
            {8010, {8006, 8007, 8008}, {8003, 8004, 8005, 8009}},
        };
        for (const Follow& f : kInspectorPathFollows) {
            if (f.tag != tag)
                continue;
            for (int t : f.always)
                SetPointSlider(t, primary->GetTimeParameter(t));
            if (c.lockPathControlPoints)
                for (int t : f.locked)
                    SetPointSlider(t, primary->GetTimeParameter(t));
        }
        return;
    }
}
