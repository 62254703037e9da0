// The document controller's action objects attached to other objects.
#include "Classes/Document/GVGLManager.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/PlayerFlavour.h"

// Builds a script object for a sprite and an event by filling a dictionary of starting values and
// passing it to the cast registry. The caller owns the result and must check it, since a null from
// the registry is handed on.
std::unique_ptr<GVGLObject> GVGLManager::NewSubScript(int event, GVSprite* sprite)
{
    const QString className = QStringLiteral("GVGLScript");
    // The class name goes in as an entry too, so the dictionary agrees with the name the registry
    // is asked for.
    platform::Dict dict{
        {QStringLiteral("newObject"), true},
        {QStringLiteral("gScriptAttachedToObject"), true},
        {QStringLiteral("gEvent"), event},
        {QStringLiteral("gHotKeys"), platform::Array{platform::Value(QString())}},
        {QStringLiteral("gAction"), 3},
        {QStringLiteral("gLink"), QStringLiteral("0")},
        {QStringLiteral("gAppendHotKey"), false},
        {QStringLiteral("gQuit"), false},
        {ANKeys::className, className},
        {QStringLiteral("gExitIfClickOn"), false},
    };
    std::unique_ptr<GVGLObject> script = GVCastRegistry::createCast(className, sprite, dict);
    // The inspector is told only in the editor, and only once the script exists.
    if (script && !platform::isPlayer() && m_mMainObj && m_mMainObj->mInspectorObj())
        m_mMainObj->mInspectorObj()->EnabledScriptOutlets(sprite);
    return script;
}
