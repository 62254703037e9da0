// The object factory's commands as the document controller answers them:
// each is forwarded to the installed factory (null without one), and the
// item names it makes.
#include "Classes/Document/GVGLManager.h"

#include "Classes/Document/ANObjectFactorySink.h"
#include "Platform/Text/ANAttributedString.h"

// Passes commands on to the installed object factory and returns its node unchanged, so a null
// result can mean either that no factory is installed or that the factory returned null. The two
// text editing commands have no result and simply do nothing without a factory. The helpers at the
// end need no factory: one turns a string into a single-line item name, the other gives a string
// its default text attributes.
GVTreeNode* GVGLManager::NewGroupToParent(GVTreeNode* parent, int index)
{
    return m_mObjectFactory ? m_mObjectFactory->NewGroupToParent(parent, index) : nullptr;
}

GVTreeNode* GVGLManager::NewRectangle()
{
    return m_mObjectFactory ? m_mObjectFactory->NewRectangle() : nullptr;
}

GVTreeNode* GVGLManager::NewSphere()
{
    return m_mObjectFactory ? m_mObjectFactory->NewSphere() : nullptr;
}

GVTreeNode* GVGLManager::NewTorus()
{
    return m_mObjectFactory ? m_mObjectFactory->NewTorus() : nullptr;
}

GVTreeNode* GVGLManager::NewStar()
{
    return m_mObjectFactory ? m_mObjectFactory->NewStar() : nullptr;
}

GVTreeNode* GVGLManager::NewDisk()
{
    return m_mObjectFactory ? m_mObjectFactory->NewDisk() : nullptr;
}

GVTreeNode* GVGLManager::New2DCounter()
{
    return m_mObjectFactory ? m_mObjectFactory->New2DCounter() : nullptr;
}

GVTreeNode* GVGLManager::NewLight()
{
    return m_mObjectFactory ? m_mObjectFactory->NewLight() : nullptr;
}

GVTreeNode* GVGLManager::NewPath()
{
    return m_mObjectFactory ? m_mObjectFactory->NewPath() : nullptr;
}

// The tag is handed on unread; its meaning is up to the factory.
GVTreeNode* GVGLManager::NewScript(int tag)
{
    return m_mObjectFactory ? m_mObjectFactory->NewScript(tag) : nullptr;
}

GVTreeNode* GVGLManager::New3DTextWithAttributedString(const platform::ANAttributedString& string)
{
    return m_mObjectFactory ? m_mObjectFactory->New3DTextWithAttributedString(string) : nullptr;
}

GVTreeNode* GVGLManager::New2DText()
{
    return m_mObjectFactory ? m_mObjectFactory->New2DText() : nullptr;
}

void GVGLManager::Edit2DText(GVGLObject* cast)
{
    if (m_mObjectFactory)
        m_mObjectFactory->Edit2DText(cast);
}

GVTreeNode* GVGLManager::NewLettering()
{
    return m_mObjectFactory ? m_mObjectFactory->NewLettering() : nullptr;
}

void GVGLManager::Edit2DTextLettering(GVGLObject* cast)
{
    if (m_mObjectFactory)
        m_mObjectFactory->Edit2DTextLettering(cast);
}

QString GVGLManager::MakeSpriteName(const QString& string)
{
    QString name = string;
    // A name of 32 characters stays whole, and one of 33 or more keeps its first 32.
    if (name.length() >= 33)
        name.truncate(32);
    // The cut comes first, so these can shorten the name further.
    const QChar vt(11);
    // The pairs must go before the single characters. A newline followed by a vertical tab becomes
    // one space; were the newline replaced first, the pair would no longer match and the vertical
    // tab would stay in the name.
    for (const QChar before : {QChar(u'\r'), QChar(u'\t'), QChar(u'\n')})
        name.replace(QString(before) + vt, QStringLiteral(" "));
    name.replace(QChar(u'\n'), QChar(u' '));
    name.replace(QChar(u'\r'), QChar(u' '));
    return name;
}

// One set of attributes, 42 point Helvetica in mid grey, covers the whole string.
platform::ANAttributedString GVGLManager::GetAttributedString(const QString& string)
{
    platform::TextAttributes attributes;
    attributes.font = platform::TextFont{QStringLiteral("Helvetica"), 42.0, false, false};
    attributes.foregroundColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    return platform::ANAttributedString(string, attributes);
}
