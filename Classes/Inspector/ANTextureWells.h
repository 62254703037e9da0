// The texture wells: one texture slot of one face, shown as its thumbnail.
// A well copies, cuts, pastes, deletes and drags its slot as the texture
// clipboard type, takes dropped textures and media files, and writes
// pasted pictures and movies into the document folder. ANTextureWell holds
// what both kinds share; the inspector's surface rows have
// ANSurfaceTextureImageView, the texture options rows ANTexOptImageView.
#pragma once

#include "Platform/Value.h"

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class ANDocumentHost;
class ANTexturesOptions;
class GVGLObject;
class GVSprite;
class QLabel;
class QMimeData;
class QToolButton;

namespace texturewell {

// The slot's texture dictionary with the face and slot it came from, as
// the clipboard and drags carry it.
QMimeData* TextureMimeData(const GVGLObject* cast, int face, int texIndex);
std::optional<platform::Dict> TextureDictFrom(const QMimeData* data);
// Writes a pasted picture as LZW-compressed TIFF, or pasted movie data as
// it came, into `folder` under `fileName` or the first free name after it
// ("Name_1.ext", ...); the path, or empty when any step fails.
QString WritePastedPicture(ANDocumentHost* host, const QImage& image, const QString& folder);
QString WritePastedMovie(ANDocumentHost* host, const QByteArray& data, const QString& folder);
// The single image or movie file of a drag or clipboard, else empty.
QString SingleMediaFile(ANDocumentHost* host, const QMimeData* data, bool exactlyOne);
// The movie flavour pasted movies come in.
inline const char* const kMovieMimeType = "video/quicktime";

} // namespace texturewell

class ANTextureWell : public QLabel {
    Q_OBJECT
public:
    ANTextureWell(ANDocumentHost* mainObj, QWidget* parent = nullptr);

    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    int mFaceIndex() const { return m_mFaceIndex; }
    int mTexIndex() const { return m_mTexIndex; }
    bool highlight() const { return mHighlight; }
    void setImage(const QImage& image);
    const QImage& image() const { return mImage; }

    // ---- edit commands
    void copy();
    void cut();
    virtual void paste() = 0;
    virtual void deleteTexture() = 0;
    // Whether the clipboard offers something the well can paste.
    bool canPaste() const;

    // ---- drops (the drag events call these)
    bool acceptsDrag(const QMimeData* data) const;
    bool performDrop(const QMimeData* data);

    // The context menu of the slot's file ("ContextPath"); null when the
    // slot has no file on disk.
    class QMenu* ContextMenu();

protected:
    GVSprite* currentSprite() const;
    GVGLObject* currentCast() const;
    bool exportRunning() const;
    virtual bool refusesDrags() const;
    // The undo name and the application of a dropped texture dictionary
    // and of a dropped file.
    virtual bool ApplyDroppedTexture(const platform::Dict& texture) = 0;
    virtual bool ApplyDroppedFile(const QString& path) = 0;
    virtual void AddMenuItems(class QMenu* menu) { (void)menu; }
    // Brings a file into the document's media (the preferences' rule).
    QString FinalPath(const QString& path) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    ANDocumentHost* m_mMainObj = nullptr;
    int m_mFaceIndex = 0;
    int m_mTexIndex = 0;
    bool mHighlight = false;
    QImage mImage;
    QPoint mPressAt;
    bool mPressed = false;
};

// A well of the texture options list: slot from its place in the row,
// face from the row.
class ANTexOptImageView : public ANTextureWell {
    Q_OBJECT
public:
    ANTexOptImageView(ANTexturesOptions* controller, int texIndex, QWidget* parent = nullptr);
    // The face; the well is editable exactly when the current sprite is
    // unlocked.
    void SetFace(int face);
    // Slots past the graphics hardware's texture units are hidden and
    // disabled.
    void awakeFromNib();

    void paste() override;
    void deleteTexture() override;

protected:
    bool refusesDrags() const override;
    bool ApplyDroppedTexture(const platform::Dict& texture) override;
    bool ApplyDroppedFile(const QString& path) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Puts a media file on this face and slot as one undo step.
    void PutFile(const QString& path, const QString& actionName);
    ANTexturesOptions* mTexturesOptionsObj = nullptr;
};

// One row of the texture options list: on/off button, face name and the
// eight wells.
class ANTexOptRowController : public QObject {
    Q_OBJECT
public:
    ANTexOptRowController(ANTexturesOptions* controller, int row);
    // A row controller given its face.
    static std::unique_ptr<ANTexOptRowController> controllerWithIndex(ANTexturesOptions* controller, int row);
    ~ANTexOptRowController() override;

    QWidget* view() const { return mView; }
    int row() const { return mRow; }
    void setRow(int row);
    void setEnabled(bool on);
    QToolButton* textureRowOn() const { return mOn; }
    QLabel* textureRowSurfaceName() const { return mName; }
    ANTexOptImageView* well(int slot) const { return slot >= 0 && slot < 8 ? mWells[size_t(slot)] : nullptr; }
    ANTexOptImageView* textureRowImageWell_0() const { return mWells[0]; }
    ANTexOptImageView* textureRowImageWell_1() const { return mWells[1]; }
    ANTexOptImageView* textureRowImageWell_2() const { return mWells[2]; }
    ANTexOptImageView* textureRowImageWell_3() const { return mWells[3]; }
    ANTexOptImageView* textureRowImageWell_4() const { return mWells[4]; }
    ANTexOptImageView* textureRowImageWell_5() const { return mWells[5]; }
    ANTexOptImageView* textureRowImageWell_6() const { return mWells[6]; }
    ANTexOptImageView* textureRowImageWell_7() const { return mWells[7]; }
    // Shows the face's state, name and thumbnails.
    void setObjectValue(int row);
    // The button turns the face (Shift: every face) to the opposite of
    // what it shows.
    void ChooseMapOn();

private:
    ANTexturesOptions* mController = nullptr;
    // The list deletes the view when its row goes.
    QPointer<QWidget> mView;
    QToolButton* mOn = nullptr;
    QLabel* mName = nullptr;
    std::array<ANTexOptImageView*, 8> mWells{};
    int mRow = 0;
};
