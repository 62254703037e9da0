// The surface and texture options window controller.
//
// The upper pane lists the faces of the current sprite's cast, one row per
// face (on/off button, name, a well per texture slot); the lower pane
// edits the face in editing (colour, material, projection) and its texture
// slot in editing (on, mode, blend, map area, angle, movie timing, the
// high-resolution movie). A change goes to the faces whose rows are
// selected, or to every face with Shift, on every unlocked selected sprite,
// and is one undo step of the casts' surfaces.
//
// The source-channel pop-up only shows the slot's value: a texture takes
// its channels from its media, and the cast keeps no setter for them. The
// copy-media box of the high-resolution movie is shown with the movie's
// controls; nothing reads it.
#pragma once

#include "Classes/Document/ANTexturesOptionsSink.h"
#include "Classes/Objects/GVGLObjectRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

class ANColorPanel;
class ANColorWell;
class ANDocumentHost;
class ANSliderTexturesOptions;
class ANTexOptImageView;
class ANTexOptRowController;
class GVGLObject;
class GVSprite;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QStandardItemModel;
class QTableView;
class QWidget;

class ANTexturesOptions : public QObject, public ANTexturesOptionsSink {
    Q_OBJECT
public:
    // The lower pane keeps this height when the window is resized.
    static constexpr int kOptionsPaneHeight = 510;
    // A row view is 63 points high, 2 points apart.
    static constexpr int kRowHeight = 65;
    static constexpr int kSlotsPerFace = 8;

    explicit ANTexturesOptions(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~ANTexturesOptions() override;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // ---- window
    // Loads the current sprite into the window and brings it to the front.
    void OpenTexturesOptionsWindow(QObject* sender = nullptr) override;
    // Opens on a face and slot; slots 0 and 1 take the focus in the row.
    void OpenTexturesOptionsWindowAndSelectFace(int face, int texIndex);
    void CloseTexturesOptionsWindow() override;
    bool isWindowVisible() const override;
    // Reloads the current sprite while the window is shown.
    void EnableOutlets() override;
    void UpdateMapAreaOutletsWithCurrentTexture() override;
    QWidget* texturesOptionsWindow();

    // ---- editing state
    void SpriteInEditingDidChangeTo(GVSprite* sprite);
    void FaceInEditingDidChangeTo(int face);
    void TextureInEditingDidChangeTo(int texIndex);
    void SetCastSelectedFace(int face, int texIndex);
    void SetWindowTitle();
    void SetSourceKindField(int kind);
    // Puts a media file (empty: none) on the slot in editing of every
    // unlocked selected sprite; the caller holds the undo bracket.
    void SetMediaFileToCast(const QString& path);
    void SelectTableViewRow(int row);
    void SelectTableViewRowIndexes(const std::vector<int>& rows, bool extend);
    int mFaceInEdiding() const { return m_mFaceInEditing; }
    int mTextureInEditing() const { return m_mTextureInEditing; }
    GVGLObject* mCastInEdiding() const { return m_mCastInEditing; }

    // ---- choosers (a null sender is a refresh where that applies)
    void ChooseColorFace(ANColorWell* well);
    void ChooseProjectionPopUp(QObject* sender);
    void ChooseModePopUp(QObject* sender);
    void ChooseSourceChannelsPopUp(QObject* sender);
    void ChooseBlendPopUp(QObject* sender);
    void ChooseMapPopUp(QObject* sender);
    void ChooseCheckBox(QCheckBox* sender);
    void SetValueToSprite(ANSliderTexturesOptions* sender);
    void SetHRMoviePath(const QString& path);
    void SetZeroValueToAllSurfaceSliders();
    void SetZeroValueToAllAreaSliders();
    // Textures have no key frames: the button does nothing.
    void ChooseAddTexKeyFrame(QObject* sender = nullptr);

    // ---- what the sliders ask
    float StartValueForSlider(int tag, float previous) const;
    void SliderGestureBegan();
    void SliderGestureEnded();

    // ---- services of the rows and wells
    GVSprite* currentSprite() const;
    bool currentSpriteLocked() const;
    std::vector<GVSprite*> unlockedSelectedSprites() const;
    bool shiftHeld() const;
    // The rows selected in the face list, ascending.
    std::vector<int> selectedRows() const;
    // Snapshot of the casts' surfaces of the selected sprites.
    void MemorizeSurfaces();
    void RegisterSurfaces(const QString& actionName);
    // A well of the list took the focus: it becomes the slot in editing.
    void WellBecameFirstResponder(ANTexOptImageView* well);
    // Refreshes every row of the list.
    void ReloadRows();

    // ---- outlets (tests and the rows)
    QTableView* surfacesList() const { return mSurfacesList; }
    ANColorWell* surfaceColor() const { return mSurfaceColor; }
    ANSliderTexturesOptions* slider(int tag) const;
    QCheckBox* textureOn() const { return mTextureOn; }
    QLabel* textureSourceKind() const { return mTextureSourceKind; }
    QLabel* textureFileName() const { return mTextureFileName; }
    QLabel* textureSize() const { return mTextureSize; }
    QComboBox* modePopUp() const { return mModePopUp; }
    QComboBox* sourceChannelsPopUp() const { return mSourceChannelsPopUp; }
    QComboBox* blendPopUp() const { return mBlendPopUp; }
    QComboBox* projectionPopUp() const { return mProjectionPopUp; }
    QComboBox* mapAreaPopUp() const { return mMapAreaPopUp; }
    QCheckBox* movieLoopOn() const { return mMovieLoopOn; }
    QCheckBox* movieRestartAtLoop() const { return mMovieRestartAtLoop; }
    QCheckBox* movieHRCopyMedia() const { return mMovieHRCopyMedia; }
    QLineEdit* movieHRPath() const { return mMovieHRPath; }
    ANSliderTexturesOptions* surfaceAmbient() const { return slider(kSurfaceAmbient); }
    ANSliderTexturesOptions* surfaceDiffuse() const { return slider(kSurfaceDiffuse); }
    ANSliderTexturesOptions* surfaceEmission() const { return slider(kSurfaceEmission); }
    ANSliderTexturesOptions* surfaceShininess() const { return slider(kSurfaceShininess); }
    ANSliderTexturesOptions* surfaceSpecular() const { return slider(kSurfaceSpecular); }
    ANSliderTexturesOptions* blendOpacity() const { return slider(kTextureOpacity); }
    ANSliderTexturesOptions* mapOriginXField() const { return slider(kTextureRectX); }
    ANSliderTexturesOptions* mapOriginYField() const { return slider(kTextureRectY); }
    ANSliderTexturesOptions* mapSizeWidthField() const { return slider(kTextureRectWidth); }
    ANSliderTexturesOptions* mapSizeHeightField() const { return slider(kTextureRectHeight); }
    ANSliderTexturesOptions* mapAngle() const { return slider(kTextureAngle); }
    ANSliderTexturesOptions* movieStartAt() const { return slider(kTextureMovieStart); }
    const std::vector<std::unique_ptr<ANTexOptRowController>>& rowControllers() const { return mRows; }
    ANTexOptRowController* rowController(int row) const;

private:
    void BuildWindow();
    void DropRowViews();
    ANSliderTexturesOptions* makeSlider(int tag, const QString& caption);
    QCheckBox* makeCheckBox(int tag, const QString& caption);
    // The faces a change goes to on one cast (empty: none).
    std::vector<int> TargetFaces(GVGLObject* cast) const;
    // Applies `apply` to every target face of every unlocked selected
    // sprite, as one undo step; false when no face was a target.
    template <class F>
    bool ForEachTargetFace(const QString& actionName, F apply);
    bool editableFace() const;
    bool editableTexture() const;
    void SelectComboTag(QComboBox* box, int tag);
    void LayOutSplit();

    ANDocumentHost* m_mMainObj = nullptr;
    GVGLObject* m_mCastInEditing = nullptr;
    int m_mFaceInEditing = -1;
    int m_mTextureInEditing = -1;
    bool mChangingSelection = false;
    bool mGestureOpen = false;

    std::unique_ptr<QWidget> mWindow;
    std::unique_ptr<ANColorPanel> mColorPanel;
    QSplitter* mSplit = nullptr;
    QTableView* mSurfacesList = nullptr;
    QStandardItemModel* mListModel = nullptr;
    ANColorWell* mSurfaceColor = nullptr;
    std::map<int, ANSliderTexturesOptions*> mSliders;
    QCheckBox* mTextureOn = nullptr;
    QLabel* mTextureSourceKind = nullptr;
    QLabel* mTextureFileName = nullptr;
    QLabel* mTextureSize = nullptr;
    QComboBox* mModePopUp = nullptr;
    QComboBox* mSourceChannelsPopUp = nullptr;
    QComboBox* mBlendPopUp = nullptr;
    QComboBox* mProjectionPopUp = nullptr;
    QComboBox* mMapAreaPopUp = nullptr;
    QCheckBox* mMovieLoopOn = nullptr;
    QCheckBox* mMovieRestartAtLoop = nullptr;
    QCheckBox* mMovieHRCopyMedia = nullptr;
    QLineEdit* mMovieHRPath = nullptr;
    std::vector<std::unique_ptr<ANTexOptRowController>> mRows;
};
