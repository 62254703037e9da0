// The surfaces tab of the inspector: a one-column list of the current
// cast's faces, one row view per face (on/off button, colour well, name,
// reflection, specular and shininess sliders, image and movie wells). The
// list's selected rows are the faces the face commands and the material
// sliders act on. Surfaces of imported meshes are copied, cut, pasted and
// deleted through the list, and dragged out of it to make a new mesh.
#pragma once

#include "Classes/Inspector/ANTextureWells.h"

#include <QObject>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>

#include <array>
#include <memory>
#include <vector>

class ANColorPanel;
class ANColorWell;
class ANSlider;
class GVInspector;
class GVSprite;
class QStandardItemModel;
class QToolButton;

// A well of an inspector row: slot 0 (image well) or 1 (movie well) of
// its face.
class ANSurfaceTextureImageView : public ANTextureWell {
    Q_OBJECT
public:
    ANSurfaceTextureImageView(GVInspector* inspector, QWidget* parent = nullptr);
    // 1 image well (slot 0), 2 movie well (slot 1).
    void SetFieldKind(int kind);
    int gFieldKind() const { return m_gFieldKind; }
    void setFace(int face) { m_mFaceIndex = face; }

    void paste() override;
    void deleteTexture() override;
    // Opens the texture options window on this face and slot.
    void OpenTexturesOptionsWindow();

protected:
    bool ApplyDroppedTexture(const platform::Dict& texture) override;
    bool ApplyDroppedFile(const QString& path) override;
    void AddMenuItems(class QMenu* menu) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    GVInspector* mInspector = nullptr;
    int m_gFieldKind = 1;
};

// One face's row.
class ANTextureRowController : public QObject {
    Q_OBJECT
public:
    ANTextureRowController(GVInspector* inspector, ANColorPanel* panel, int row);
    // A row controller given its face.
    static std::unique_ptr<ANTextureRowController> controllerWithIndex(GVInspector* inspector, ANColorPanel* panel,
                                                                       int row);
    ~ANTextureRowController() override;

    QWidget* textureRowView() const { return mView; }
    QToolButton* textureRowOn() const { return mOn; }
    ANColorWell* textureRowColorWell() const { return mColorWell; }
    QLabel* textureRowSurfaceName() const { return mName; }
    ANSlider* textureRowReflectionSlider() const { return mSliders[0]; }
    ANSlider* textureRowSpecularSlider() const { return mSliders[1]; }
    ANSlider* textureRowShininessSlider() const { return mSliders[2]; }
    ANSurfaceTextureImageView* textureRowImageWell() const { return mImageWell; }
    ANSurfaceTextureImageView* textureRowMovieWell() const { return mMovieWell; }
    int row() const { return mRow; }
    void setRow(int row);
    // Shows the face's state, colour, name, material and thumbnails.
    void setObjectValue(int row);
    // The button turns the face (Shift: every face of the affected
    // sprites) to the opposite of what it shows, as one undo step.
    void ChooseMapOn();
    // The well's colour goes to the face (Shift: every face; selected
    // rows: those faces) of every selected sprite.
    void ChooseColorFace();

private:
    GVInspector* mInspector = nullptr;
    // The list deletes the view when its row goes.
    QPointer<QWidget> mView;
    QToolButton* mOn = nullptr;
    ANColorWell* mColorWell = nullptr;
    QLabel* mName = nullptr;
    std::array<ANSlider*, 3> mSliders{};
    ANSurfaceTextureImageView* mImageWell = nullptr;
    ANSurfaceTextureImageView* mMovieWell = nullptr;
    int mRow = 0;
};

// The list: the edit commands act on whole surfaces of imported meshes.
class ANTextureTableView : public QTableView {
    Q_OBJECT
public:
    explicit ANTextureTableView(GVInspector* inspector, QWidget* parent = nullptr);
    GVInspector* oInspectorObj() const { return mInspector; }
    // The selected rows (faces), ascending.
    std::vector<int> selectedRowIndexes() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    GVInspector* mInspector = nullptr;
};

// What the inspector keeps of its surfaces tab.
class GVInspectorSurfaces {
public:
    explicit GVInspectorSurfaces(GVInspector* inspector);
    ~GVInspectorSurfaces();

    QWidget* BuildPage();
    // The width the list asks for to show a face row with its captions
    // whole (the rows are made with the faces, after the palette is).
    int RowWidthHint() const;
    ANTextureTableView* surfacesList() const { return mList; }
    const std::vector<std::unique_ptr<ANTextureRowController>>& SurfaceRowControllers() const { return mRows; }
    // One row per face of the current cast, rebuilt from scratch.
    void RebuildRows();
    void RefreshRows();
    // Another sprite (or none) than the last one starts the list afresh,
    // without a row selected; the same one only refreshes its rows.
    void ShowRowsOf(const GVSprite* sprite);
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);
    int mTotSurfacesSelected() const { return static_cast<int>(SelectedRows().size()); }

    // ---- surfaces of imported meshes (the edit commands)
    bool CanCopySurfaces() const;
    bool CanCutOrDeleteSurfaces() const;
    bool CanPasteSurfaces() const;
    bool CopySurfaces();
    bool CutSurfaces();
    bool PasteSurfaces();
    bool DeleteSurfaces();

private:
    void DropRowViews();

    GVInspector* mInspector = nullptr;
    std::unique_ptr<ANColorPanel> mColorPanel;
    // The page may go with a detached tab's window before the inspector.
    QPointer<ANTextureTableView> mList;
    QPointer<QStandardItemModel> mModel;
    std::vector<std::unique_ptr<ANTextureRowController>> mRows;
    bool mSelecting = false;
    // The sprite the rows were last built for, as a number only: that
    // sprite may have been freed since, so it is never followed.
    quintptr mLastSelectedSpriteId = 0;
};
