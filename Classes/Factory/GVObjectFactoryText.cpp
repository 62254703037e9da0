// Text objects: 2D texts handed in by the text editor, the chart and
// rich-text drops; 3D texts from the 3D text window; and opening the 2D
// text editor.
#include "Classes/Factory/GVObjectFactory.h"

#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Factory/AN2DTextEditorSink.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/UI/UiServices.h"

using platform::Dict;
using platform::Value;

namespace {
constexpr int kText2DKind = 12;
constexpr int kLetteringKind = 1;
} // namespace

Dict GVObjectFactory::MakeTextDict(const QByteArray& data, const QString& spriteName, const QRectF& andRect) const
{
    // The origin survives only in the scrolling frame.
    Dict cast{{QStringLiteral("mScrollingSpeed"), Value(2.0f)},
              {QStringLiteral("mScrollingDirection"), 0},
              {QStringLiteral("mScrollingFrameString"), AnimoraAdditions::StringFromRect(andRect)},
              {QStringLiteral("textData"), data}};
    return MakeItemDict(kText2DKind, QStringLiteral("GVGLText"), GVGLManager::MakeSpriteName(spriteName),
                        CommonChannelBlock(float(andRect.width()), float(andRect.height()), 0.0f), cast);
}

GVTreeNode* GVObjectFactory::CreateNewTextWithData(const QByteArray& data, const QString& spriteName,
                                                   const QRectF& andRect)
{
    return AddToSelection(MakeTextDict(data, spriteName, andRect));
}

Dict GVObjectFactory::Make3DTextDict(const platform::ANAttributedString& string) const
{
    Dict cast{{QStringLiteral("mShowInternalFaces"), false},
              {QStringLiteral("g3DStringData"), string.RTFDFromRange(string.fullRange())}};
    return MakeItemDict(10, QStringLiteral("GVGL3DText"), GVGLManager::MakeSpriteName(string.string()),
                        CommonChannelBlock(600, 300, 50), cast);
}

GVTreeNode* GVObjectFactory::New3DTextWithAttributedString(const platform::ANAttributedString& string)
{
    return AddToSelection(Make3DTextDict(string));
}

GVTreeNode* GVObjectFactory::OpenTextEditor(GVGLObject* cast, int spriteKind)
{
    if (mTextEditor)
        return mTextEditor->Open2DTextEditorWindowWithCast(cast, spriteKind);
    // Without the editor window only its refusal of other kinds is known.
    if (spriteKind != 10 && spriteKind != kText2DKind && spriteKind != 19 && spriteKind != 26)
        platform::UiServices::instance().beep();
    return nullptr;
}

GVTreeNode* GVObjectFactory::New2DText()
{
    // The editor makes the object when the user applies the text.
    return OpenTextEditor(nullptr, kText2DKind);
}

void GVObjectFactory::Edit2DText(GVGLObject* cast)
{
    OpenTextEditor(cast, kText2DKind);
}

GVTreeNode* GVObjectFactory::NewLettering()
{
    // The editor takes no lettering: a beep, nothing added.
    return OpenTextEditor(nullptr, kLetteringKind);
}

void GVObjectFactory::Edit2DTextLettering(GVGLObject* cast)
{
    (void)cast;
    OpenTextEditor(nullptr, kLetteringKind);
}
