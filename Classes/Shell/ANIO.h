// The graphics accelerators of the computer, recorded at start: the
// display devices the kernel lists (/sys/class/drm/cardN) and what the
// OpenGL implementation reports of itself. The list is process-wide and
// lives as long as the ANIO object that filled it.
#pragma once

#include <QString>

#include <vector>

struct ANIOAccelerator {
    QString name;     // "card0"
    QString path;     // its folder under the device list
    QString vendorId; // "0x8086"; empty when the device has none (virtual)
    QString deviceId;
    QString vendorName; // the vendor's common name when known
    QString driver;     // kernel driver name
};

// Filled by ANIO's constructor, emptied by its destructor.
extern std::vector<ANIOAccelerator> gAcceleratorServices;

class ANIO {
public:
    struct RendererInfo {
        bool valid = false;
        QString vendor;   // GL_VENDOR
        QString renderer; // GL_RENDERER
        QString version;  // GL_VERSION
    };

    // drmRoot is the kernel's list of display devices; a folder that does
    // not exist gives an empty list. queryRenderer asks OpenGL as well.
    explicit ANIO(const QString& drmRoot = QStringLiteral("/sys/class/drm"), bool queryRenderer = true);
    ~ANIO();
    ANIO(const ANIO&) = delete;
    ANIO& operator=(const ANIO&) = delete;

    static int AcceleratorCount() { return static_cast<int>(gAcceleratorServices.size()); }
    static const std::vector<ANIOAccelerator>& Accelerators() { return gAcceleratorServices; }
    const RendererInfo& Renderer() const { return mRenderer; }

    // The devices of a device-list folder, by card number.
    static std::vector<ANIOAccelerator> ListAccelerators(const QString& drmRoot);
    // GL_VENDOR, GL_RENDERER and GL_VERSION from a context of its own on
    // an offscreen surface; invalid when no context can be made. The
    // context current before the call is current again afterwards.
    static RendererInfo QueryRenderer();
    // A readable list of the renderer and the devices, one per line.
    QString Report() const;

private:
    RendererInfo mRenderer;
};
