// The 2D text (cast kind 12): rich text laid out off screen at the size of
// its box, painted once into a picture, cut into tiles of at most 128
// pixels and drawn as textured quads inside the box, standing still or
// scrolling up, down, left or right at a constant speed plus an offset.
//
// Only a ring of mBufferTotTex GL textures exists (enough for the tiles
// visible in the box plus one); a slot is reloaded from the texture
// object's pictures in memory only when it holds another tile. The text
// is captured again when it changes, when the scroll axis changes and
// when the box is resized.
#pragma once

#include "Classes/Objects/KeyedCast.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Platform/Text/ANAttributedString.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

class GVGLTexImage;

class GVGLText : public KeyedCast<GVGLText> {
public:
    static constexpr int kTileSize = 128;
    // Fixed parameters: direction, speed, offset.
    static constexpr int kScrollDirection = castparam::kScrollDirection;
    static constexpr int kScrollSpeed = castparam::kScrollSpeed;
    static constexpr int kScrollOffset = castparam::kScrollOffset;
    enum Direction { kNone = 0, kUp = 1, kLeft = 2, kDown = 3, kRight = 4 };

    static int GetCastKind() { return kCastKindText; }
    // Channels 0-16 except 8, and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    GVGLText();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLText>& KeyTable();
    ~GVGLText() override;

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;

    // The table's keys and the picture tiles when the preference keeps them.
    platform::Dict GetCastDict() const override;

    bool CanMapFace(int) const override { return false; }
    bool AcceptsValuesOnPos(int code) const override;
    const std::vector<int>& Get3DParametersArray() const override { return mNoParameters; }
    void SelectImageFace(int) override {}
    void SetFixedParameter(int code, float to) override;
    float GetFixedParameter(int code) const override;
    int GetSlices() const override { return -1; }
    void ApplyTransformation() override;
    void DrawFaces() override;
    void ResetTex() override;
    // Its pictures are bound on unit 0 through the unit cache right before
    // each is drawn.
    bool TakesOverTextureUnits() const override { return true; }
    void ResetAllButTextureUnits() override;
    void DrawBoundingBoxObjectList() override;

    // A copy of the text; the caller owns it.
    ANAttributedString GetString() const { return mTextMutableString; }
    // Replaces the text and captures it again; an empty text is ignored.
    void SetString(const ANAttributedString& string);
    std::optional<platform::ANAttributedString> GetCastString() const override { return GetString(); }
    bool SetCastString(const platform::ANAttributedString& string) override
    {
        SetString(string);
        return true;
    }
    std::optional<QString> DocumentText() const override { return mTextMutableString.string(); }
    int GetScrollingTextDirection() const { return mScrollingDirection; }
    void SetScrollingTextDirection(int direction);
    float incrementScrollingInitialPositionY(float by);

    // ---- tiles
    // How one axis is cut: the number of tiles, the empty pixels of the
    // last one, the extent raised to whole tiles and the GL slots a box of
    // boxExtent needs (never more than the tiles, at least one).
    struct AxisTiles {
        int totTex = 1;
        float delta = 0.0f;
        float extent = 0.0f;
        float tileExtent = 0.0f;
        int bufferTotTex = 1;
    };
    static AxisTiles CutAxis(float extent, float boxExtent);

    void CreateTextureFromText() override;
    // Lays the text out for the current direction and box: the picture
    // the tiles are cut from (null when there is nothing to draw).
    QImage PaintText() const;
    // Cuts a picture into tiles in their order (horizontal: from the left;
    // otherwise tile 0 is the lowest band) and sets the sizes.
    QList<QImage> CutPicture(const QImage& picture);
    // The capture of the laid-out text (PaintText's picture): its tiles
    // are cut and loaded, the starting points set; false when no texture
    // could be made of them.
    bool CreateMapsFromTextView(const QImage& textView);
    // Older documents' stored picture.
    bool DivideImage(const QImage& image);
    bool CreateTextureFromImagesArray(const QList<QByteArray>& images);
    bool CreateTextureFromTiles(const QList<QImage>& tiles);
    void SetScrollingBoxStartingPoints();
    // The text's position at a sprite time (mTextPosX or mTextPosY).
    void CalculateScrollPosition(int spriteTime);
    void ScrollLeft();
    void ScrollUp();

    // ---- state
    // The tiles and every value below come from the capture. An open
    // leaves it owed (laying out and painting every text was a sixth of a
    // large show's open); the first draw, save or reading of any of them
    // makes it, with the values the open would have given.
    bool captureOwed() const { return mCaptureOwed; }
    float mLarghezzaTesto() const { return (CaptureIfOwed(), m_mLarghezzaTesto); }
    float mAltezzaTesto() const { return (CaptureIfOwed(), m_mAltezzaTesto); }
    float mBaseMultiMap() const { return (CaptureIfOwed(), m_mBaseMultiMap); }
    float mAltezzaMultiMap() const { return (CaptureIfOwed(), m_mAltezzaMultiMap); }
    float mDeltaLastMapX() const { return (CaptureIfOwed(), m_mDeltaLastMapX); }
    float mDeltaLastMapY() const { return (CaptureIfOwed(), m_mDeltaLastMapY); }
    int mTotTex() const { return (CaptureIfOwed(), m_mTotTex); }
    int mBufferTotTex() const { return (CaptureIfOwed(), m_mBufferTotTex); }
    const std::vector<int>& mTexIndexes() const { return (CaptureIfOwed(), m_mTexIndexes); }
    float mTextPosX() const { return (CaptureIfOwed(), m_mTextPosX); }
    float mTextPosY() const { return (CaptureIfOwed(), m_mTextPosY); }
    float mTextOriginalPosX() const { return (CaptureIfOwed(), m_mTextOriginalPosX); }
    float mTextOriginalPosY() const { return (CaptureIfOwed(), m_mTextOriginalPosY); }
    float mScrollingSpeed() const { return m_mScrollingSpeed; }
    float mScrollingOffset() const { return m_mScrollingOffset; }
    GVGLTexImage* mTexBindObj() const { return (CaptureIfOwed(), m_mTexBindObj.get()); }
    // How many captures ran (each lays the text out once).
    int captureCount() const { return (CaptureIfOwed(), mCaptureCount); }
    float SizeX() const;
    float SizeY() const;

private:
    // Makes the capture an open left owed, then puts back the starting
    // point the open set after it.
    void CaptureIfOwed() const
    {
        if (mCaptureOwed)
            const_cast<GVGLText*>(this)->CaptureOwed();
    }
    void CaptureOwed();
    void ReleaseTiles();
    void BindTile(int tile);
    bool Horizontal() const { return mScrollingDirection == kLeft || mScrollingDirection == kRight; }

    ANAttributedString mTextMutableString;
    float m_mLarghezzaTesto = 0.0f;
    float m_mAltezzaTesto = 0.0f;
    float m_mBaseMultiMap = 0.0f;
    float m_mAltezzaMultiMap = 0.0f;
    float m_mDeltaLastMapX = 0.0f;
    float m_mDeltaLastMapY = 0.0f;
    // From the key table's defaults.
    int mScrollingDirection{};
    float m_mScrollingSpeed{};
    float m_mScrollingOffset{};
    std::unique_ptr<GVGLTexImage> m_mTexBindObj;
    int m_mTotTex = 0;
    int m_mBufferTotTex = 0;
    std::vector<int> m_mTexIndexes;
    float m_mTextPosX = 0.0f;
    float m_mTextPosY = 0.0f;
    float m_mTextOriginalPosX = 0.0f;
    float m_mTextOriginalPosY = 0.0f;
    float mInversPosX = 0.0f;
    float mInversPosY = 0.0f;
    int mCaptureCount = 0;
    bool mCaptureOwed = false;
    // What the open set the text's position to after its capture: the
    // scroll offset on the axis it scrolls along.
    bool mOwedPosXIsOffset = false;
    bool mOwedPosYIsOffset = false;
    std::vector<int> mNoParameters;
};
