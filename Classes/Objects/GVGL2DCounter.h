// The counter (cast kind 19): a line of rich text "left [pattern] right"
// whose bracketed pattern shows a number computed every frame from a
// source (a parameter of its own or of a linked sprite, the linked
// sprite's position, or a time), times a scale plus an offset.
//
// The digits come from 13 glyph textures ("-./0123456789") painted once
// per text change, so a new value costs no layout. Text and glyphs are
// drawn at their natural size, one point per scene unit; the box only
// sets the line's starting edge and its bottom.
//
// Text without a "[" before the first "]" has no number: all of it is
// left text. Widths and decimals above 9 are held at 9, and characters
// the value prints without a glyph ("inf", "nan") draw nothing.
#pragma once

#include "Classes/Objects/KeyedCast.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Platform/Text/ANAttributedString.h"

#include <QImage>
#include <QSizeF>

#include <array>
#include <memory>

class GVGLTexImage;

class GVGL2DCounter : public KeyedCast<GVGL2DCounter> {
public:
    static constexpr int kTotDigits = 13;
    // Fixed parameters: source, scale, offset.
    static constexpr int kParameterSource = castparam::kCounterSource;
    static constexpr int kParameterScale = castparam::kCounterScale;
    static constexpr int kParameterOffset = castparam::kCounterOffset;
    // The counter's own value channel.
    static constexpr int kValueChannel = 64;

    static int GetCastKind() { return kCastKind2DCounter; }
    // Channels 0-15 except 8, 64 and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    GVGL2DCounter();
    ~GVGL2DCounter() override;

    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGL2DCounter>& KeyTable();

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;

    bool CanMapFace(int) const override { return false; }
    bool AcceptsValuesOnPos(int code) const override;
    void Init3DParametersArray() override;
    void SetFixedParameter(int code, float to) override;
    float GetFixedParameter(int code) const override;
    void LinkMeToSprites() override;
    void RemoveAllLinksToMe(GVSprite* sprite) override;
    void ForgetGoneSprite(GVSprite* sprite) override;
    int GetSlices() const override { return -1; }
    void ApplyTransformation() override;
    void DrawFaces() override;
    void ResetTex() override;
    // Its pictures are bound on unit 0 through the unit cache right before
    // each is drawn.
    bool TakesOverTextureUnits() const override { return true; }
    void ResetAllButTextureUnits() override;
    void DrawBoundingBoxObjectList() override;

    // The text itself (callers copy it before changing it).
    const ANAttributedString& GetString() const { return mTextMutableString; }
    // Takes the text, its pattern, alignment and textures; an empty text
    // changes nothing.
    void SetString(const ANAttributedString& string);
    std::optional<platform::ANAttributedString> GetCastString() const override { return GetString(); }
    bool SetCastString(const platform::ANAttributedString& string) override
    {
        SetString(string);
        return !string.isEmpty();
    }

    void LinkParameterToSprite(GVSprite* sprite);
    GVSprite* GetParameterLinkedSprite() const { return mParameterSprite; }
    QString GetParameterLinkedSpriteName() const;

    // Attributes of new counters' digits; also gives a counter without
    // text the default text.
    platform::TextAttributes GetDefaultDigitsAttributes();
    void CreateDigitsWithAttributes(const platform::TextAttributes& attributes);
    // The value of the source at the play head, scaled and offset, printed
    // into mValueStr.
    void CalculateParameterValue();
    double SourceValue() const;

    // ---- the pattern, without GL
    struct Pattern {
        bool hasNumber = false;
        int width = 0;    // W, 0..9
        int decimals = 0; // D, 0..9
        qsizetype open = -1;  // index of "[" (-1 when there is no number)
        qsizetype close = -1; // index of "]"
    };
    static Pattern PatternOfText(const QString& text);
    // The printf format of a pattern, "%0W.0Df".
    static QByteArray FormatOfPattern(const Pattern& pattern);
    // value printed as the pattern asks, at most 127 characters.
    static QByteArray FormatValue(const Pattern& pattern, double value);
    // The glyph index of a character, -1 when it has none.
    static int GlyphIndex(char c);

    // ---- state read by the inspector and tests
    const char* mFormatter() const { return m_mFormatter; }
    const char* mValueStr() const { return m_mValueStr; }
    unsigned mAlign() const { return m_mAlign; }
    int mParameter() const { return m_mParameter; }
    float mParameterScale() const { return m_mParameterScale; }
    float mParameterOffset() const { return m_mParameterOffset; }
    const Pattern& pattern() const { return mPattern; }
    QSizeF DigitSize(int index) const;
    QSizeF LeftTextSize() const { return mLeftTextSize; }
    QSizeF RightTextSize() const { return mRightTextSize; }
    bool HasLeftTexture() const { return mLeftTexImageObj != nullptr; }
    bool HasRightTexture() const { return mRightTexImageObj != nullptr; }
    const GVGLTexImage* LeftTexture() const { return mLeftTexImageObj.get(); }
    const GVGLTexImage* RightTexture() const { return mRightTexImageObj.get(); }
    // The texture of a glyph (null when it could not be made).
    const GVGLTexImage* DigitTexture(int index) const
    {
        return index >= 0 && index < kTotDigits ? mDigitsObj[static_cast<size_t>(index)].get() : nullptr;
    }

    // One drawn piece: a quad [x0, x1] from the box bottom up to height,
    // with the texture of glyph (0-12), left (-1) or right (-2) text.
    struct Piece {
        int texture = 0;
        float x0 = 0, x1 = 0, height = 0;
    };
    // Where the pieces of the current value go, in box pixels around the
    // centre (the order they are drawn in), by the alignment.
    std::vector<Piece> LayoutPieces() const;
    // The line drawn from the box's left edge, from its right edge (the
    // digits touching, the left text a tenth of its width off the first
    // digit), or centred without its gaps; each draws the pieces its
    // layout gives (texture rectangles on unit 0, from the box bottom).
    void DrawLeftToRight() const;
    void DrawRightToLeft() const;
    void DrawFromCenter() const;

private:
    void ReleaseDigits();
    void ReleaseSideTextures();
    std::shared_ptr<GVGLTexImage> MakeTextTexture(const ANAttributedString& text, QSizeF& size);
    std::unique_ptr<GVGLTexImage> MakePictureTexture(const QImage& image, QSizeF& size);
    void DrawPiece(const Piece& piece) const;
    // The layouts of the three alignments.
    std::vector<Piece> LeftToRightPieces() const { return LineFromLeft(false); }
    std::vector<Piece> RightToLeftPieces() const;
    std::vector<Piece> FromCenterPieces() const { return LineFromLeft(true); }
    // Left text, digits and right text from the left edge, or from where
    // a centred line starts.
    std::vector<Piece> LineFromLeft(bool centred) const;
    // The glyphs of the current value that have a texture.
    std::vector<int> ValueGlyphs() const;

    ANAttributedString mTextMutableString;
    ANAttributedString mLeftText;
    ANAttributedString mRightText;
    Pattern mPattern;
    char m_mFormatter[32] = {};
    // Shared with the document's other counters of the same attributes.
    std::array<std::shared_ptr<GVGLTexImage>, kTotDigits> mDigitsObj;
    std::array<QSizeF, kTotDigits> mDigitsSize{};
    // Shared with the document's other counters of the same side texts.
    std::shared_ptr<GVGLTexImage> mLeftTexImageObj;
    std::shared_ptr<GVGLTexImage> mRightTexImageObj;
    QSizeF mLeftTextSize;
    QSizeF mRightTextSize;
    GVSprite* mParameterSprite = nullptr;
    platform::Value mParameterSpriteHierarchicalIndex;
    // From the key table's defaults.
    int m_mParameter{};
    float m_mParameterScale{};
    float m_mParameterOffset{};
    char m_mValueStr[128] = {};
    unsigned m_mAlign = 0;
};
