/*
 * Turns vertical mouse motion into a shift of the selected sprites along one fixed vector. The
 * constructor works that vector out once from the current sprite's angles, so it stays the same
 * for the whole drag; without a current sprite it is zero and nothing moves. A drag event with
 * vertical motion adds a multiple of it to parameters 0 to 2, and the release calls
 * MakeAllParametersCodes if the press fell on a key frame.
 */
#include "Classes/Stage/GVLocalAxisGesture.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Stage/GVGLView.h"

#include <cmath>

namespace {
using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 rotation(double degrees, int about)
{
    const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    Mat3 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // The cyclic indices give the signs of glRotate for x, y and z alike: about = 1 makes a 2 and
    // b 0, so s lands in m[0][2] and -s in m[2][0].
    const int a = (about + 1) % 3, b = (about + 2) % 3;
    m[a][a] = c;
    m[a][b] = -s;
    m[b][a] = s;
    m[b][b] = c;
    return m;
}

Mat3 times(const Mat3& x, const Mat3& y)
{
    Mat3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += x[i][k] * y[k][j];
    return m;
}
} // namespace

std::array<float, 3> GVLocalAxisGesture::Direction(float rx, float ry, float rz, int axis)
{
    // As the modelview matrix composes glRotate about y, then x, then z.
    const Mat3 m = times(times(rotation(ry, 1), rotation(rx, 0)), rotation(rz, 2));
    // Column a of the matrix is the turned axis. An axis outside 0 to 2 counts as 0.
    const int a = axis < 0 || axis > 2 ? 0 : axis;
    return {static_cast<float>(m[0][a] * 5.0), static_cast<float>(m[1][a] * 5.0), static_cast<float>(m[2][a] * 5.0)};
}

GVLocalAxisGesture::GVLocalAxisGesture(GVGLView* view, int axis, const QPointF& start)
    : GVStageGesture(view)
{
    mLast = start;
    if (GVSprite* current = view->currentSprite()) {
        if (const int* index = current->SeeIfPlayBackTimeIsKeyFrame())
            mKeyFrameIndex = *index;
        mDirection = Direction(current->GetTimeParameter(3), current->GetTimeParameter(4),
                               current->GetTimeParameter(5), axis);
    }
}

void GVLocalAxisGesture::mouseDragged(const QPointF& location, Qt::MouseButtons, Qt::KeyboardModifiers)
{
    const float dy = static_cast<float>(mLast.y() - location.y());
    if (location == mLast)
        return;
    mLast = location;
    if (dy == 0.0f)
        return;
    // Dragging up 4 pixels gives t = -2, which with a vector of length 5 moves the sprites 10
    // units against the axis.
    const float t = -0.5f * dy;
    for (GVSprite* s : mView->selectedSprites())
        for (int a = 0; a < 3; ++a)
            s->SetTimeParameter(a, s->GetTimeParameter(a) + t * mDirection[static_cast<size_t>(a)]);
    if (ANInspectorSink* inspector = mView->mMainObj() ? mView->mMainObj()->mInspectorObj() : nullptr)
        for (int tag = 0; tag < 3; ++tag)
            inspector->SetCurrentValueToParameterOutletWithTag(tag);
    mView->update();
}

void GVLocalAxisGesture::finish()
{
    GVSprite* current = mView->currentSprite();
    if (mKeyFrameIndex != -1 && current && current->mParams())
        current->mParams()->MakeAllParametersCodes();
    mKeyFrameIndex = -1;
}
