// What the document controller asks of the surface and texture options
// window around a document change. The options window's controller
// (ANTexturesOptions) implements it.
#pragma once

class QObject;

class ANTexturesOptionsSink {
public:
    virtual ~ANTexturesOptionsSink() = default;
    virtual bool isWindowVisible() const = 0;
    virtual void OpenTexturesOptionsWindow(QObject* sender) = 0;
    virtual void CloseTexturesOptionsWindow() = 0;
    // The map-area fields show the current texture's rectangle again
    // (after a nudge of it).
    virtual void UpdateMapAreaOutletsWithCurrentTexture() {}
    // Its controls follow the current texture again (after a face command).
    virtual void EnableOutlets() {}
};
