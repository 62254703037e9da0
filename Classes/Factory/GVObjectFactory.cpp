// The item dictionary builder and folders.
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Platform/Localization.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

using platform::Array;
using platform::Dict;
using platform::Value;

// Describes new timeline items as nested dictionaries and inserts folders through the timeline
// sink. An item wraps a sprite dictionary, which wraps the channel values and the cast dictionary;
// the start frame and duration are read from the clock and timeline while it is built. The folder
// commands insert such a dictionary and then open the new row. The radius accessory is separate:
// built on first request and shared by later calls.
GVObjectFactory::GVObjectFactory(ANNewItemSink* timeline, ANAnimation* clock, QObject* parent)
    : QObject(parent)
    , mTimeline(timeline)
    , mClock(clock)
{
}

// Once a panel has taken the view, the panel's widget tree deletes it. The QPointer reads null if
// that has already happened, so the view is not deleted twice.
GVObjectFactory::~GVObjectFactory()
{
    // The accessory has no parent until a panel takes it.
    if (m_revolveAccessoryView && !m_revolveAccessoryView->parent())
        delete m_revolveAccessoryView;
}

int GVObjectFactory::PlayBackTime() const
{
    // A document takes full precedence: if it has no clock the start is 0, even when mClock is
    // set.
    ANAnimation* clock = mDocObj ? mDocObj->mAnimationObj() : mClock;
    return clock ? clock->mPlayBackTime() : 0;
}

Dict GVObjectFactory::CommonChannelBlock(float sizeX, float sizeY, float sizeZ)
{
    return Dict{{QStringLiteral("kTimeGenSizX"), Value(sizeX)}, {QStringLiteral("kTimeGenSizY"), Value(sizeY)},
                {QStringLiteral("kTimeGenSizZ"), Value(sizeZ)}, {QStringLiteral("kTimeGenAncX"), Value(50.0f)},
                {QStringLiteral("kTimeGenAncY"), Value(50.0f)}, {QStringLiteral("kTimeGenAncZ"), Value(50.0f)},
                {QStringLiteral("kTimeGenFade"), Value(100.0f)}, {QStringLiteral("kTimeGenVolu"), Value(255.0f)}};
}

Dict GVObjectFactory::MakeItemDict(int kind, const QString& className, const QString& name, const Dict& timeValues,
                                   const Dict& castDict, bool folder) const
{
    Dict item;
    item[QStringLiteral("onOff")] = true;
    item[QStringLiteral("checkBoxEnabled")] = true;
    item[QStringLiteral("locked")] = false;
    item[QStringLiteral("kind")] = kind;
    item[QStringLiteral("name")] = name;
    if (folder)
        item[QStringLiteral("subItems")] = Array{};
    // Works on a copy, so the caller's dictionary stays unchanged; the two keys set next replace
    // any entries of the same name.
    Dict cast = castDict;
    cast[QStringLiteral("newObject")] = true;
    cast[QStringLiteral("className")] = className;
    Dict sprite;
    sprite[QStringLiteral("start")] = PlayBackTime();
    sprite[QStringLiteral("duration")] = mTimeline ? mTimeline->NewSpriteDuration() : gDefaultSpriteDuration;
    sprite[QStringLiteral("gTimeDict")] = timeValues;
    sprite[QStringLiteral("castDict")] = std::move(cast);
    item[QStringLiteral("spriteDict")] = std::move(sprite);
    return item;
}

Dict GVObjectFactory::MakeGroupDict() const
{
    // Kind 0 marks a folder; the layer split tests for it before renaming the group it made.
    return MakeItemDict(0, QStringLiteral("GVGLGroup"), platform::localized("New Folder"),
                        CommonChannelBlock(100, 100, 100), Dict{}, true);
}

GVTreeNode* GVObjectFactory::NewGroup()
{
    if (!mTimeline)
        return nullptr;
    GVTreeNode* item = mTimeline->AddNewDataToSelection(MakeGroupDict());
    // A refused insertion must not reach expandItem, which takes null to mean the root's row.
    if (item)
        mTimeline->expandItem(item);
    return item;
}

GVTreeNode* GVObjectFactory::NewGroupToParent(GVTreeNode* parent, int index)
{
    if (!mTimeline)
        return nullptr;
    GVTreeNode* item = mTimeline->AddNewItemWithDict(MakeGroupDict(), parent, index);
    if (item)
        mTimeline->expandItem(item);
    return item;
}

QWidget* GVObjectFactory::revolveAccessoryView()
{
    // Null again after a panel has destroyed the view, so the next call builds a new one with the
    // radius back at 0.
    if (!m_revolveAccessoryView) {
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("revolveAccessoryView"));
        auto* layout = new QHBoxLayout(view);
        auto* label = new QLabel(platform::localized("Radius:"), view);
        auto* field = new QDoubleSpinBox(view);
        field->setObjectName(QStringLiteral("revolveRadius"));
        field->setRange(0.0, 100000.0);
        field->setDecimals(2);
        field->setSingleStep(1.0);
        label->setBuddy(field);
        layout->addStretch(1);
        layout->addWidget(label);
        layout->addWidget(field);
        layout->addStretch(1);
        m_revolveAccessoryView = view;
        m_revolveRadius = field;
    }
    return m_revolveAccessoryView;
}

QDoubleSpinBox* GVObjectFactory::revolveRadius()
{
    // Builds the view if needed, since the field exists only as its child.
    revolveAccessoryView();
    return m_revolveRadius;
}
