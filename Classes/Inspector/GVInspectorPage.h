// A page of the inspector palette: it owns its controls, their refresh
// and the choosers they send, and reaches the selection, the undo
// registrar and the rest of the palette through the inspector.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ANDocumentHost;
class ANSlider;
class ANUndo;
class GVInspector;
class GVSprite;
class QGridLayout;
class QWidget;

class GVInspectorPage : public QObject {
public:
    explicit GVInspectorPage(GVInspector* inspector);
    ~GVInspectorPage() override;

    GVInspector* inspector() const { return mInspector; }

protected:
    GVSprite* currentSprite() const;
    std::vector<GVSprite*> selectedSprites() const;
    ANUndo* undo() const;
    ANDocumentHost* mainObj() const;
    int CurrentSpriteKind() const;
    void EnableOutlets();
    // The shared chooser bracket: memorise (by tag, or by keys when given),
    // change every selected sprite `change` accepts, register under the
    // singular or plural name (none when nothing changed). `beforeRegister`
    // runs between the change and the registration.
    int RunChooser(int tag, const QStringList& keys, const std::function<bool(GVSprite*)>& change, const char* one,
                   const char* several, const std::function<void()>& beforeRegister = {});
    // One slider row: caption, slider, field, stepper, key-frame button.
    ANSlider* AddSliderRow(QWidget* page, QGridLayout* grid, int row, int tag, const QString& caption,
                           bool keyFrame = true);

    GVInspector* mInspector;
};
