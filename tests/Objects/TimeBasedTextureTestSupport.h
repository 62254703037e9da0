// What the movie and composition texture tests share: a GL context of the
// stage views' share group made current for a test, and a document
// controller on a test host whose media registry hands the textures out.
// A test that draws for an export hands its ExportMode to the textures'
// media calls, as a draw pass does.
#pragma once

#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/Objects/SharedGLContext.h"

#include <QString>

#include <GL/gl.h>

#include <memory>

namespace texturetest {

// A document open at documentPath, with utilities, on a test host.
class RegistryDocument {
public:
    explicit RegistryDocument(const QString& documentPath)
        : host(std::make_unique<modeltest::TestDocumentHost>()), util(std::make_unique<ANUtilities>())
    {
        host->setMANUtilObj(util.get());
        doc = std::make_unique<GVGLManager>(host.get());
        host->setMDocObj(doc.get());
        host->SetDocumentState(documentPath, true);
    }
    ~RegistryDocument()
    {
        host->setMDocObj(nullptr);
        doc.reset();
        util.reset();
        host.reset();
    }
    RegistryDocument(const RegistryDocument&) = delete;
    RegistryDocument& operator=(const RegistryDocument&) = delete;

    std::unique_ptr<modeltest::TestDocumentHost> host;
    std::unique_ptr<ANUtilities> util;
    std::unique_ptr<GVGLManager> doc;
};

} // namespace texturetest
