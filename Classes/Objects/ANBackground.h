// The stage background of the open document, drawn behind all sprites in
// every stage view: a colour fill (one colour, a two-colour gradient at an
// angle, or nothing, which shows a checkerboard), optionally covered by a
// map (an image, a movie or a composition) laid out by one of seven fill
// modes, with tiles, gaps, scale and rotation, and with movie timing that
// follows the document's play-back.
//
// It is loaded from and written to the document's background dictionary
// and edited through the inspector and its options window. The window
// lives above the model: the background reaches it through the small
// ANBackgroundOptionsView interface, made on demand by the services the
// application installs. What else it needs of the layers above (media
// kinds, the undoable end time, the master volume, whether an export
// runs, the stage views' clear colour) comes through the same services.
//
// The implementation is split by concern: ANBackground.cpp (loading,
// dictionary, map, parameters), ANBackgroundDraw.cpp (drawing and the tile
// list) and ANBackgroundOptions.cpp (the options window's operations).
#pragma once

#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/Value.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class ANBackgroundOptionsView;
class GVGLManager;
class GVGLTexImage;
class GVGLTexture;
class GVTextureUnitState;
class ANDocumentHost;
class ExportMode;
class GeometrySink;

class ANBackground : public QObject {
    Q_OBJECT
public:
    // Colour fill modes.
    enum { kColorUnique = 0, kColorGradient = 1, kColorNone = 2 };
    // Map fill modes.
    enum {
        kFillNatural = 0,
        kFillFit = 1,
        kFillFill = 2,
        kFillStretch = 3,
        kFillRepeat = 4,
        kFillTiles = 5,
        kFillMirroredTiles = 6
    };
    // Parameter ids of the two lock buttons (the others are the texture
    // parameter ids 2003-2022).
    static constexpr int kRepetitionsLock = 110;
    static constexpr int kScaleLock = 111;
    enum {
        kMovieDuration = 2016,
        kLinkDuration = 2017,
        kTileGap = 2018,
        kTileGapExternal = 2019,
        kScaleX = 2020,
        kScaleY = 2021,
        kMovieVolume = 2022
    };
    // Documents older than this store the movie start in hundredths of a
    // second.
    static constexpr int kFirstVersionWithSecondsStart = 153000;
    // The tile grid keeps at most this many columns and rows (the options
    // window offers up to 100).
    static constexpr int kMaxTilesPerAxis = 256;

    // The map record: the texture-slot values a background uses, and the
    // ones only the background has.
    struct MapRecord : GVTextureSlot {
        MapRecord();
        std::array<float, 2> tileRepeat{2.0f, 2.0f};
        float tileGap = 0.0f;
        bool tileGapExternal = true;
        std::array<float, 2> scale{1.0f, 1.0f};
        float movieDuration = 0.0f;
        float movieVolume = 255.0f;
        bool movieLinkDuration = false;
    };

    // The part of the drawing view the background draws into: its viewport
    // in pixels, and, while an export renders one tile, how to restrict the
    // projection to it.
    struct Viewport {
        int originX = 0;
        int originY = 0;
        int width = 0;
        int height = 0;
        bool tileForExport = false;
        std::function<void()> applyTileViewport;
        // The drawing pass's polygon mode, and its texture-unit cache
        // (forgotten after the background), if any.
        unsigned polygonMode = GVGLEnum::kFill;
        GVTextureUnitState* units = nullptr;
        // The export the drawing pass is for, or null: an exported frame
        // shows no checkerboard and steps the map's movie to the export's
        // frame. Valid for that frame only.
        const ExportMode* exportMode = nullptr;
    };

    // What the background asks of the layers above the model. Every entry
    // may be left empty; the comment says what is used then.
    struct Services {
        // Media kind of an absolute path: 1 image, 2 movie or composition,
        // 0 other (empty: the host's utilities answer).
        std::function<int(const QString&)> whichFileKind;
        std::function<bool(const QString&)> isFileQuartz;  // empty: the utilities
        std::function<bool(const QString&)> isFileMovie;   // empty: the utilities
        // The end-time change, in frames (empty: the timeline's undoable
        // change, or without a timeline the document's end time directly).
        std::function<void(int)> setEndTime;
        // The inspector's master volume, 0-255 (empty: 255).
        std::function<float()> masterVolume;
        // Movies play while editing (empty: the host's switch).
        std::function<bool()> animateMediaOn;
        // An export is running: the options window's play button does
        // nothing then (empty: ExportRunning()).
        std::function<bool()> exportRunning;
        // The stage views' clear colour (empty: the document's stage views).
        std::function<void(const std::array<float, 4>&)> setStageClearColor;
        // The drawing view's viewport, for drawing without one given and for
        // rebuilding the tile list (empty: the document's drawing view, else
        // the current GL viewport).
        std::function<std::optional<Viewport>()> drawingViewport;
        // Starts or stops the document's play-back (empty: the document's
        // clock).
        std::function<void()> playStopMovie;
        // Makes the options window (empty: there is none, as in the
        // player).
        std::function<std::unique_ptr<ANBackgroundOptionsView>(ANBackground*)> makeOptionsView;
    };

    explicit ANBackground(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~ANBackground() override;

    ANDocumentHost* oMainObj() const { return m_oMainObj; }
    ANDocumentHost* mMainObj() const { return m_oMainObj; }
    GVGLManager* mDocObj() const;
    void setServices(Services services);
    const Services& services() const { return mServices; }

    // ---- document (ANBackground.cpp)
    // Loads a document's background (null: the defaults).
    void SetBackgroundWithDict(const platform::Dict* dict, GVGLManager* docObj);
    void SetBackgroundWithDict(const platform::Dict& dict, GVGLManager* docObj) { SetBackgroundWithDict(&dict, docObj); }
    // The background dictionary; the map keys only when a map path is set.
    platform::Dict GetCastDict() const;
    // Forgets the whole background; it draws nothing until the next load.
    void EmptyBackground();
    // The defaults of a new background.
    void InitVariables();

    // ---- map and colours
    // Maps a media file (document-relative or absolute); null or "" removes
    // the map. A file of another kind is not mapped. A file that cannot be
    // loaded keeps its path and settings (written back unchanged) and draws
    // no map.
    void SetBackgroundTexToPath(const QString& path);
    void SetColorFillMode(int mode);
    void SetColor(const QColor& color, int toUnit);
    // The same with red, green, blue and alpha as floats 0-1.
    void SetColorComponents(const std::array<float, 4>& rgba, int toUnit);
    void SetColorAngle(float degrees);
    void SetFillMode(int mode);
    float GetTextureParameter(int id) const;
    void SetTextureParameter(int id, float toValue);
    bool IsTexture() const;
    bool IsTextureMovie() const;
    GVGLTexture* MovieObj() const;
    QImage GetTextureThumbnail(const QSizeF& size = QSizeF()) const;
    void SetMoviePathHR(const QString& path);
    void LinkMovieDurationWithAnimationDuration(float seconds);
    // Recomputes the map's texture matrix (and the tile list).
    void SetUVTexture();
    void ChangeLRMoviesToHRMovies();
    void ChangeHRMoviesToLRMovies();

    // ---- drawing (ANBackgroundDraw.cpp)
    // Draws the background in the drawing view for the play-back frame.
    void PlaceObjectAtTime(int frame);
    void PlaceObjectAtTime(int frame, const Viewport& viewport);
    void DrawImageAtTime(int frame);
    // Rebuilds the tile list of fill modes 5 and 6.
    void CreateLists();
    // The tiles of fill modes 5 and 6 for a viewport of W x H, with the
    // moves, turns and scales the list makes, through the sink.
    void BuildTiles(GeometrySink& sink, float W, float H) const;
    // Where modes 0-4 put the map on a viewport (fills wStart, hStart,
    // wEnd, hEnd, factorX and factorY).
    void ComputeMapQuad(const Viewport& viewport);
    // Whether the checkerboard shows under the colours: where they are
    // transparent, never in a frame drawn for an export.
    bool CheckerboardShown(bool exporting) const;

    // ---- options window (ANBackgroundOptions.cpp)
    void OpenOptionWindow(QObject* sender = nullptr);
    void CloseOptionWindow();
    void ChooseFillPopUp(int tag);
    // A check box or lock button of the window, with its state (0 or 1).
    void ChooseCheckBox(int tag, int state);
    // Applies a slider's value (its tag is the parameter id; the map
    // origin sliders show percent).
    void SetValueToSprite(int tag, float value);
    void SetZeroValueToAllAreaSliders();
    void SetMovieFields();
    void SetSourceKindField();
    // The ratio a locked pair keeps while one of its values changes, taken
    // when the change begins: the partner's value over the start value.
    // Without a ratio (a start value of 0) the partner is left unchanged.
    void TakePairRatio(int tag, float startValue);
    // The options window's space bar: starts or stops play-back, unless an
    // export runs.
    void ToggleMoviePlayback();
    std::optional<float> PairRatio() const { return mPairRatio; }
    // The options window, once opened (null before).
    ANBackgroundOptionsView* optionsWindow() const { return mOptionsView.get(); }

    // ---- state
    int mColorFillMode() const { return m_mColorFillMode; }
    const std::array<float, 4>& mColor(int unit) const { return m_mColor[static_cast<size_t>(unit < 0 || unit > 2 ? 0 : unit)]; }
    float mColorAngle() const { return m_mColorAngle; }
    // The map record, null between EmptyBackground and the next load.
    const MapRecord* mTexture() const { return m_mTexture.get(); }
    bool mCanDraw() const { return m_mCanDraw; }
    bool mDrawGrayAndWhite() const { return m_mDrawGrayAndWhite; }
    bool mRepetitionsLock() const { return m_mRepetitionsLock; }
    bool mScaleLock() const { return m_mScaleLock; }
    bool mIsQuartzComposition() const { return m_mIsQuartzComposition; }
    bool mCastMediaIsAnimating() const { return m_mCastMediaIsAnimating; }
    GVGLTexImage* mStageAlphaBackObj() const { return m_mStageAlphaBackObj.get(); }
    unsigned mBackgroundList() const { return m_mBackgroundList; }
    float mOldViewPortWidth() const { return m_mOldViewPortWidth; }
    float mOldViewPortHeight() const { return m_mOldViewPortHeight; }
    QRectF MapQuad() const { return QRectF(wStart, hStart, wEnd - wStart, hEnd - hStart); }
    float FactorX() const { return factorX; }
    float FactorY() const { return factorY; }
    // How many times the tile list was built (tests).
    int tileListBuilds() const { return mTileListBuilds; }

private:
    // The document's media registry, with the path as stored.
    GVGLTexture* AcquireMap(int kind, const QString& path);
    void ReleaseMap();
    void EmptyTexture();
    void SetMovieHRLR(const QString& path);
    int FileKind(const QString& path) const;
    bool IsQuartz(const QString& path) const;
    bool IsMovieFile(const QString& path) const;
    bool AnimateMediaOn() const;
    void PlayStopMovie();
    QString AbsolutePath(const QString& path) const;
    bool ExportRunning() const;
    void MakeCheckerboard();
    // Applies the record's wrap to the map texture on unit 0.
    void ApplyWrapToTexture();
    std::optional<Viewport> CurrentViewport() const;
    void ApplyStageClearColor();
    void SetStageClearColor(const std::array<float, 4>& colour);
    void RefreshAreaControls();
    void InvalidateTextureUnits();

    ANDocumentHost* m_oMainObj = nullptr;
    // Guarded: a document controller can go before the background that
    // drew for it, and must not be reached afterwards.
    QPointer<GVGLManager> m_mDocObj;
    Services mServices;
    std::unique_ptr<MapRecord> m_mTexture;
    int m_mColorFillMode = kColorUnique;
    std::array<std::array<float, 4>, 3> m_mColor{};
    float m_mColorAngle = 0.0f;
    float wStart = 0.0f;
    float hStart = 0.0f;
    float wEnd = 0.0f;
    float hEnd = 0.0f;
    float factorX = 1.0f;
    float factorY = 1.0f;
    bool m_mCanDraw = false;
    bool m_mCastMediaIsAnimating = false;
    bool m_mRepetitionsLock = true;
    bool m_mScaleLock = true;
    bool m_mDrawGrayAndWhite = false;
    // The checkerboard behind see-through backgrounds, made the first time
    // it shows rather than by the first document of the process.
    std::unique_ptr<GVGLTexImage> m_mStageAlphaBackObj;
    bool m_mCheckerboardAsked = false;
    bool m_mIsQuartzComposition = false;
    unsigned m_mBackgroundList = 0;
    float m_mOldViewPortWidth = -1.0f;
    float m_mOldViewPortHeight = -1.0f;
    Viewport mLastViewport;
    bool mHasLastViewport = false;
    std::optional<float> mPairRatio;
    std::unique_ptr<ANBackgroundOptionsView> mOptionsView;
    int mTileListBuilds = 0;
};
