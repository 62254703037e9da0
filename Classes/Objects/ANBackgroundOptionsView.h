// What the stage background needs of its options window, which lives in
// the views layer above the model: the window implements this interface
// and the background drives it (fill mode, area and movie controls, lock
// buttons, the map's kind and file name).
#pragma once

#include <QString>

class ANBackgroundOptionsView {
public:
    // The values the area controls show for fill modes 5 and 6.
    struct AreaValues {
        float originX = 0.0f; // percent
        float originY = 0.0f; // percent
        float repeatX = 1.0f;
        float repeatY = 1.0f;
        float angle = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float tileGap = 0.0f;
        bool gapExternal = true;
    };
    // The values the movie controls show for a movie or composition map.
    struct MovieValues {
        float startAt = 0.0f;
        float duration = 0.0f;
        float volume = 255.0f;
        bool loop = true;
        bool restart = true;
        bool linkDuration = false;
        QString hrPath;
    };

    virtual ~ANBackgroundOptionsView();

    // Selects the fill pop-up's item of that tag.
    virtual void SelectFillMode(int mode) = 0;
    // Enables the area controls and fills them with values, or (null)
    // disables them and empties their fields.
    virtual void SetAreaControls(const AreaValues* values) = 0;
    // The same for the movie controls.
    virtual void SetMovieControls(const MovieValues* values) = 0;
    // The lock button of id 110 or 111 shows its locked or open image.
    virtual void SetLockState(int id, bool locked) = 0;
    virtual void SetSourceKind(const QString& kind, const QString& fileName) = 0;
    // A slider of that tag shows the value (clamped to its range).
    virtual void ShowSliderValue(int tag, float value) = 0;
    // The value a slider of that tag holds now.
    virtual float SliderValue(int tag) const = 0;
    // The high-resolution path typed into the window.
    virtual QString MovieHRPathText() const = 0;
    virtual bool IsVisible() const = 0;
    // Makes the window key and brings it to the front.
    virtual void ShowWindow() = 0;
    virtual void CloseWindow() = 0;
};
